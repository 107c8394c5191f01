#include "agent/obd/freeze_frame.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "agent/bus/isotp_exchange.h"
#include "agent/ground/ecu_list.h"
#include "agent/obd/freeze_frame_decode.h"
#include "agent/obd/pid_answer.h"

char freeze_frame_json[FREEZE_FRAME_REPLY_SIZE];

namespace {

constexpr uint8_t PID_FRAME_CODE = 0x02;
constexpr int BITMAP_SPAN = 0x20;
constexpr auto PAUSE_AFTER_EACH = std::chrono::milliseconds(100);  // as between live requests

freeze_frame s_frames[MAX_ECUS];

bool read_and_pause(const ecu_entry& ecu, uint8_t pid, uint8_t* data, size_t* len) {
  bool answered =
      read_pid(ecu.mode, ecu.response_id, SID_FREEZE_FRAME, pid, data, PID_DATA_SIZE, len);
  pause_between_requests(PAUSE_AFTER_EACH);
  return answered;
}

// The PIDs frame 0 holds, from its bitmaps; none when the ECU gives no bitmap.
void frame_pids(const ecu_entry& ecu, bool supported[256]) {
  uint8_t data[PID_DATA_SIZE];
  size_t len = 0;
  for (int base = 0; base < 256; base += BITMAP_SPAN) {
    if (!read_and_pause(ecu, static_cast<uint8_t>(base), data, &len)) return;
    if (!mark_frame_pids(static_cast<uint8_t>(base), data, len, supported)) return;
  }
}

enum ecu_frame { NO_ANSWER, NO_FRAME, FRAME };

ecu_frame read_frame(const ecu_entry& ecu, freeze_frame* frame) {
  memset(frame, 0, sizeof *frame);
  uint8_t data[PID_DATA_SIZE];
  size_t len = 0;
  if (!read_and_pause(ecu, PID_FRAME_CODE, data, &len)) return NO_ANSWER;
  if (!freeze_frame_code(data, len, frame->code)) return NO_FRAME;
  bool supported[256] = {};
  frame_pids(ecu, supported);
  for (int i = 0; i < num_pids; ++i) {
    uint8_t pid = pids[i].pid_number;
    if (!supported[pid]) continue;
    if (read_and_pause(ecu, pid, data, &len)) add_frame_value(frame, pid, data, len);
  }
  return FRAME;
}

}  // namespace

char* handle_freeze_frame_command() {
  memset(freeze_frame_json, 0, sizeof freeze_frame_json);
  int answering = 0;
  int count = 0;
  for (int e = 0; e < g_ecu_count && e < MAX_ECUS; ++e) {
    ecu_frame found = read_frame(g_ecu_list[e], &s_frames[count]);
    if (found == NO_ANSWER) continue;
    ++answering;
    if (found == FRAME) ++count;
  }
  if (answering == 0) {
    printf("OBD2_ERROR : No answer to the freeze frame requests.\n");
    return nullptr;
  }
  int left_out = 0;
  if (!build_freeze_frame_reply(s_frames, count, freeze_frame_json, sizeof freeze_frame_json,
                                &left_out))
    return nullptr;
  if (left_out > 0) printf("OBD2 WARN: Freeze frame reply too long, %d frames left out\n", left_out);
  printf("freeze frame json: %s\n", freeze_frame_json);
  return freeze_frame_json;
}
