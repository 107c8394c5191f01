// One simulated ECU on the bus: schedules its answers, segments long ones and
// sends their consecutive frames as the tester's flow control allows.
#pragma once

#include <linux/can.h>

#include <deque>
#include <optional>
#include <vector>

#include "tools/ecu-sim/obd_answers.h"
#include "tools/ecu-sim/scenario.h"

struct bus_link {
  int fd;
  uint8_t padding;
};

struct scheduled_answer {
  long long due_us;
  int service;
  obd_answer answer;
};

// A multi-frame answer on its way out.
struct transmission {
  std::vector<uint8_t> payload;
  size_t offset = 0;  // payload bytes already sent
  int sequence = 1;
  int consecutive_sent = 0;
  bool awaiting_flow_control = false;
  int block_left = 0;  // 0: no further flow control in this message
  long long separation_us = 0;
  long long due_us = 0;  // next consecutive frame, or the flow-control deadline
  int waits = 0;
  std::optional<fault_kind> fault;
};

struct ecu_node {
  const ecu_scenario* scenario;
  ecu_memory memory;
  std::deque<scheduled_answer> answers;
  std::optional<transmission> sending;
};

ecu_node make_node(const ecu_scenario& scenario);
// A frame on this ECU's functional or physical request address, not a flow control.
bool is_request_to(const ecu_node& node, const can_frame& frame);
// A request or a flow control this ECU must see; false for other frames.
bool handle_frame(ecu_node& node, const can_frame& frame, long long now_us, long long since_start_ms);
// Sends what is due by `now_us`.
void run_due(ecu_node& node, const bus_link& bus, long long now_us);
// The earliest time something is due, or -1.
long long next_due_us(const ecu_node& node);
// Drops everything scheduled (the vehicle went away).
void forget_answers(ecu_node& node);
