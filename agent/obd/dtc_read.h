// Stored, pending and permanent trouble codes (services 03, 07, 0A) and the
// compact DTC reply {"TYP":1,"CMD":1,"DATA":{"STRDTC":[],"PNDDTC":[],"PRMDTC":[]}}.
#pragma once

#include <cstddef>
#include <cstdint>

#include "agent/ground/config.h"

inline constexpr size_t DTC_REPLY_SIZE = 3072;  // final_json and each decoded array

// The DTC reply text; published and cleared by the command dispatch.
extern char final_json[DTC_REPLY_SIZE];

// Copies the configured DTC kind names and their count.
void get_dtc_info(int32_t* count, char names[MAX_DTC_KINDS][CONFIG_NAME_SIZE]);
// Asks every listed ECU for the enabled kinds, each kind once for all of
// them: the reply in final_json (each code once), or nullptr when kinds were
// asked and no ECU answered any of them, or an answer stayed broken.
char* handle_dtc_command();
// The codes of one exchange reply as a JSON array text, "[]" when none;
// the text lives until the next call.
const char* decode_dtc_array(const uint8_t* reply, size_t reply_len);
// False for a positive DTC answer cut short: without its count byte, or
// with fewer whole code pairs than the count announces.
bool dtc_answer_is_whole(const uint8_t* reply, size_t reply_len);
