// One PID of service 01 (current data) or 02 (freeze frame 0) asked of one
// ECU, and the data bytes of its positive answer.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint8_t SID_CURRENT_DATA = 0x01;
inline constexpr uint8_t SID_FREEZE_FRAME = 0x02;
inline constexpr size_t PID_DATA_SIZE = 8;  // the widest PID of either service carries 4 bytes

// Answer bytes of an exchange reply after its length byte: a single frame
// counts only as many of its bytes as its length byte says, the rest being
// fill; a reassembled answer is all answer.
size_t reply_payload_length(const uint8_t* reply, size_t reply_len);
// The data bytes of an exchange reply (length byte, response SID, PID,
// [frame,] data...) answering `pid` of `service`; false for anything else:
// a refusal, another service, another PID or frame, no data.
bool pid_answer_data(const uint8_t* reply, size_t reply_len, uint8_t service, uint8_t pid,
                     uint8_t* data, size_t data_size, size_t* data_len);
// Asks for the PID (service 02: of frame 0) with the live wait and takes the
// answer of the ECU with this response identifier (ANY_ECU: the first) as
// pid_answer_data does.
bool read_pid(int mode, uint32_t response_id, uint8_t service, uint8_t pid, uint8_t* data,
              size_t data_size, size_t* data_len);
