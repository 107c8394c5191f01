#include "tools/ecu-sim/ecu_node.h"

#include <linux/can/error.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstring>

#include "tools/vcan/vcan_member.h"

namespace {

constexpr canid_t FUNCTIONAL_11BIT = 0x7DF;
constexpr canid_t FUNCTIONAL_29BIT = 0x18DB33F1;
constexpr long long FLOW_CONTROL_TIMEOUT_US = 1000000;  // N_Bs of ISO 15765-2
constexpr int FLOW_CONTROL_WAITS_MAX = 10;              // WAIT frames accepted per block
constexpr size_t SINGLE_FRAME_MAX = 7;
constexpr size_t FIRST_FRAME_PAYLOAD = 6;
constexpr size_t CONSECUTIVE_PAYLOAD = 7;
constexpr size_t MESSAGE_MAX = 4095;  // 12-bit length field

canid_t wire_id(const ecu_scenario& ecu, canid_t id) { return ecu.extended ? (id | CAN_EFF_FLAG) : id; }

bool addressed_to(const ecu_scenario& ecu, canid_t id, canid_t expected) {
  bool extended = (id & CAN_EFF_FLAG) != 0;
  canid_t bare = id & (extended ? CAN_EFF_MASK : CAN_SFF_MASK);
  return extended == ecu.extended && bare == expected;
}

// The value of the longest key the request starts with, else the fallback.
template <typename T>
T by_request(const std::map<std::vector<uint8_t>, T>& table, const std::vector<uint8_t>& request, T fallback) {
  size_t best = 0;
  T value = fallback;
  for (const auto& [key, v] : table) {
    if (key.size() > request.size() || key.size() <= best) continue;
    if (std::equal(key.begin(), key.end(), request.begin())) {
      best = key.size();
      value = v;
    }
  }
  return value;
}

void print_bytes(const uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) printf(" %02X", bytes[i]);
  printf("\n");
}

void send(const ecu_node& node, const bus_link& bus, std::vector<uint8_t> data) {
  if (!node.scenario->exact_dlc) data.resize(8, bus.padding);
  can_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.can_id = wire_id(*node.scenario, node.scenario->response_id);
  frame.can_dlc = static_cast<uint8_t>(std::min<size_t>(data.size(), 8));
  memcpy(frame.data, data.data(), frame.can_dlc);
  if (!vcan_send_frame(bus.fd, frame)) perror("ecu-sim: send");
}

void send_error_frame(const bus_link& bus) {
  can_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.can_id = CAN_ERR_FLAG | CAN_ERR_TX_TIMEOUT;
  frame.can_dlc = CAN_ERR_DLC;
  if (!vcan_send_frame(bus.fd, frame)) perror("ecu-sim: send");
}

// Separation time from its flow-control byte (ISO 15765-2 STmin).
long long separation_us(uint8_t stmin) {
  if (stmin <= 0x7F) return stmin * 1000LL;
  if (stmin >= 0xF1 && stmin <= 0xF9) return (stmin - 0xF0) * 100LL;
  return 0x7F * 1000LL;  // reserved values: the longest time
}

void start_message(ecu_node& node, const bus_link& bus, const scheduled_answer& s, long long now_us) {
  const std::vector<uint8_t>& payload = s.answer.bytes;
  printf("ecu-sim: %s answers", node.scenario->name.c_str());
  print_bytes(payload.data(), payload.size());
  if (payload.size() <= SINGLE_FRAME_MAX) {
    std::vector<uint8_t> data = {static_cast<uint8_t>(payload.size())};
    data.insert(data.end(), payload.begin(), payload.end());
    send(node, bus, data);
    return;
  }
  size_t length = std::min(payload.size(), MESSAGE_MAX);
  transmission t;
  t.payload.assign(payload.begin(), payload.begin() + length);
  std::vector<uint8_t> data = {static_cast<uint8_t>(0x10 | (length >> 8)), static_cast<uint8_t>(length & 0xFF)};
  data.insert(data.end(), t.payload.begin(), t.payload.begin() + FIRST_FRAME_PAYLOAD);
  t.offset = FIRST_FRAME_PAYLOAD;
  t.awaiting_flow_control = true;
  t.due_us = now_us + FLOW_CONTROL_TIMEOUT_US;
  if (const multiframe_fault* fault = take_fault(*node.scenario, node.memory, s.service)) t.fault = fault->kind;
  node.sending = t;
  send(node, bus, data);
}

void send_answer(ecu_node& node, const bus_link& bus, const scheduled_answer& s, long long now_us) {
  if (node.scenario->error_frame_before_answer) send_error_frame(bus);
  if (s.answer.kind == obd_answer::raw_frames) {
    printf("ecu-sim: %s sends %zu raw frames\n", node.scenario->name.c_str(), s.answer.frames.size());
    for (const std::vector<uint8_t>& frame : s.answer.frames) send(node, bus, frame);
    return;
  }
  start_message(node, bus, s, now_us);
}

void send_consecutive(ecu_node& node, const bus_link& bus, long long now_us) {
  transmission& t = *node.sending;
  const char* name = node.scenario->name.c_str();
  int sequence = t.sequence;
  if (t.fault == fault_kind::wrong_sequence && t.consecutive_sent == 1) {
    printf("ecu-sim: %s skips a sequence number\n", name);
    sequence += 1;
  }
  size_t length = std::min(CONSECUTIVE_PAYLOAD, t.payload.size() - t.offset);
  std::vector<uint8_t> data = {static_cast<uint8_t>(0x20 | (sequence & 0x0F))};
  data.insert(data.end(), t.payload.begin() + t.offset, t.payload.begin() + t.offset + length);
  send(node, bus, data);
  if (t.fault == fault_kind::repeat_consecutive && t.consecutive_sent == 0) {
    printf("ecu-sim: %s repeats a consecutive frame\n", name);
    send(node, bus, data);
  }
  t.offset += length;
  t.sequence += 1;
  t.consecutive_sent += 1;
  if (t.offset >= t.payload.size()) {
    node.sending.reset();
  } else if (t.fault == fault_kind::interrupt) {
    printf("ecu-sim: %s breaks off its answer\n", name);
    node.sending.reset();
  } else if (t.block_left > 0 && --t.block_left == 0) {
    t.awaiting_flow_control = true;
    t.due_us = now_us + FLOW_CONTROL_TIMEOUT_US;
  } else {
    t.due_us = now_us + t.separation_us;
  }
}

void take_flow_control(ecu_node& node, const can_frame& frame, long long now_us) {
  printf("ecu-sim: flow control %X", frame.can_id & CAN_EFF_MASK);
  print_bytes(frame.data, frame.can_dlc);
  if (!node.sending || !node.sending->awaiting_flow_control) return;
  transmission& t = *node.sending;
  int status = frame.data[0] & 0x0F;
  if (status == 0) {  // continue to send
    t.awaiting_flow_control = false;
    t.block_left = frame.data[1];
    t.separation_us = separation_us(frame.data[2]);
    t.waits = 0;
    t.due_us = now_us;
  } else if (status == 1 && ++t.waits <= FLOW_CONTROL_WAITS_MAX) {
    t.due_us = now_us + FLOW_CONTROL_TIMEOUT_US;
  } else {
    printf("ecu-sim: %s drops its answer (flow status %d)\n", node.scenario->name.c_str(), status);
    node.sending.reset();
  }
}

}  // namespace

ecu_node make_node(const ecu_scenario& scenario) {
  ecu_node node;
  node.scenario = &scenario;
  node.memory = fresh_memory(scenario);
  return node;
}

bool is_request_to(const ecu_node& node, const can_frame& frame) {
  const ecu_scenario& ecu = *node.scenario;
  canid_t functional = ecu.extended ? FUNCTIONAL_29BIT : FUNCTIONAL_11BIT;
  if (frame.data[0] >> 4 == 3) return false;
  return addressed_to(ecu, frame.can_id, functional) || addressed_to(ecu, frame.can_id, ecu.physical_id);
}

bool handle_frame(ecu_node& node, const can_frame& frame, long long now_us, long long since_start_ms) {
  const ecu_scenario& ecu = *node.scenario;
  int frame_type = frame.data[0] >> 4;
  if (frame_type == 3 && addressed_to(ecu, frame.can_id, ecu.physical_id)) {
    take_flow_control(node, frame, now_us);
    return true;
  }
  canid_t functional = ecu.extended ? FUNCTIONAL_29BIT : FUNCTIONAL_11BIT;
  if (!addressed_to(ecu, frame.can_id, functional) && !addressed_to(ecu, frame.can_id, ecu.physical_id))
    return false;
  size_t length = frame.data[0] & 0x0F;
  if (frame_type != 0 || length == 0 || length > SINGLE_FRAME_MAX || length + 1 > frame.can_dlc) return true;
  if (ecu.silent) return true;
  std::vector<uint8_t> request(frame.data + 1, frame.data + 1 + length);
  scheduled_answer s;
  s.due_us = now_us + by_request(ecu.delays_ms, request, ecu.delay_ms) * 1000;
  s.service = request[0];
  s.answer = answer_request(ecu, node.memory, request, since_start_ms);
  if (s.answer.kind == obd_answer::silent) return true;
  // "Response pending" first, as an ECU that needs time for the answer says.
  int pending = by_request(ecu.pending, request, 0);
  for (int i = 0; i < pending; ++i) {
    scheduled_answer wait;
    wait.due_us = s.due_us;
    wait.service = s.service;
    wait.answer.kind = obd_answer::payload;
    wait.answer.bytes = {0x7F, static_cast<uint8_t>(s.service), 0x78};
    node.answers.push_back(std::move(wait));
    s.due_us += ecu.pending_ms * 1000;
  }
  node.answers.push_back(std::move(s));
  return true;
}

void run_due(ecu_node& node, const bus_link& bus, long long now_us) {
  while (node.sending && !node.sending->awaiting_flow_control && node.sending->due_us <= now_us)
    send_consecutive(node, bus, now_us);
  if (node.sending && node.sending->awaiting_flow_control && node.sending->due_us <= now_us) {
    printf("ecu-sim: %s got no flow control, answer dropped\n", node.scenario->name.c_str());
    node.sending.reset();
  }
  while (!node.answers.empty() && node.answers.front().due_us <= now_us && !node.sending) {
    scheduled_answer s = std::move(node.answers.front());
    node.answers.pop_front();
    send_answer(node, bus, s, now_us);
  }
}

long long next_due_us(const ecu_node& node) {
  long long due = -1;
  if (node.sending) due = node.sending->due_us;
  if (!node.answers.empty() && !node.sending) due = node.answers.front().due_us;
  return due;
}

void forget_answers(ecu_node& node) {
  node.answers.clear();
  node.sending.reset();
}
