#include "agent/bus/can_error_log.h"

#include <linux/can/error.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "agent/ground/agent_log.h"

namespace {

constexpr size_t LINE_SIZE = 512;  // every class and state named at once fits
// A controller alone on the bus reports the same error at every request: the
// same line again within this time is a debug line.
constexpr std::chrono::seconds REPEAT_QUIET{60};

struct named_bit {
  canid_t bit;
  const char* name;
};

// The error classes of the identifier word.
constexpr named_bit CLASSES[] = {
    {CAN_ERR_TX_TIMEOUT, "transmit time-out"}, {CAN_ERR_LOSTARB, "lost arbitration"},
    {CAN_ERR_CRTL, "controller"},              {CAN_ERR_PROT, "protocol violation"},
    {CAN_ERR_TRX, "transceiver"},              {CAN_ERR_ACK, "no acknowledgement"},
    {CAN_ERR_BUSOFF, "bus-off"},               {CAN_ERR_BUSERROR, "bus error"},
    {CAN_ERR_RESTARTED, "controller restarted"},
};

// Data byte 1 of a controller error frame.
constexpr named_bit CONTROLLER_STATES[] = {
    {CAN_ERR_CRTL_RX_OVERFLOW, "receive overflow"}, {CAN_ERR_CRTL_TX_OVERFLOW, "transmit overflow"},
    {CAN_ERR_CRTL_RX_WARNING, "receive warning"},   {CAN_ERR_CRTL_TX_WARNING, "transmit warning"},
    {CAN_ERR_CRTL_RX_PASSIVE, "receive error-passive"},
    {CAN_ERR_CRTL_TX_PASSIVE, "transmit error-passive"},
    {CAN_ERR_CRTL_ACTIVE, "back to error-active"},
};

void append(char* line, size_t* used, const char* text) {
  if (*used >= LINE_SIZE) return;
  int n = snprintf(line + *used, LINE_SIZE - *used, "%s%s", *used ? ", " : "", text);
  if (n > 0) *used += static_cast<size_t>(n);
}

// Written by the exchange's receive path, taken by the OBD thread.
std::atomic<uint32_t> s_classes_seen{0};
std::atomic<uint32_t> s_controller_seen{0};

std::mutex s_last_line_mutex;
char s_last_line[LINE_SIZE] = "";
std::chrono::steady_clock::time_point s_last_line_at;

// True when `line` was not logged within REPEAT_QUIET, and notes it as logged.
bool new_line(const char* line) {
  std::lock_guard<std::mutex> lock(s_last_line_mutex);
  auto now = std::chrono::steady_clock::now();
  if (strcmp(line, s_last_line) == 0 && now - s_last_line_at < REPEAT_QUIET) return false;
  snprintf(s_last_line, sizeof s_last_line, "%s", line);
  s_last_line_at = now;
  return true;
}

}  // namespace

can_errors_seen take_can_errors_seen() {
  can_errors_seen seen;
  seen.classes = s_classes_seen.exchange(0) & CAN_ERR_MASK;
  seen.controller = static_cast<uint8_t>(s_controller_seen.exchange(0));
  return seen;
}

void log_can_error_frame(const struct can_frame& frame) {
  char line[LINE_SIZE] = "";
  size_t used = 0;
  for (const named_bit& c : CLASSES) {
    if (frame.can_id & c.bit) append(line, &used, c.name);
  }
  s_classes_seen.fetch_or(frame.can_id & CAN_ERR_MASK);
  if ((frame.can_id & CAN_ERR_CRTL) && frame.can_dlc > 1) {
    s_controller_seen.fetch_or(frame.data[1]);
    for (const named_bit& s : CONTROLLER_STATES) {
      if (frame.data[1] & s.bit) append(line, &used, s.name);
    }
  }
  if (used == 0) append(line, &used, "unknown class");
  if (new_line(line))
    printf("OBD2 WARN: CAN error frame: %s\n", line);
  else
    log_debug("OBD2 WARN: CAN error frame: %s\n", line);
}
