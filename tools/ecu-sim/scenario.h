// What the simulated vehicle does: its ECUs, their answers and their faults,
// read from a scenario file (JSON, described in docs/ecu-sim.md).
#pragma once

#include <linux/can.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr int NO_NRC = -1;
inline constexpr int ANY_SERVICE = -1;
inline constexpr int ALWAYS = -1;

enum class fault_kind { wrong_sequence, interrupt, repeat_consecutive };

// Applied to the next `count` multi-frame answers (of `service`, or any).
struct multiframe_fault {
  fault_kind kind;
  int service;
  int count;
};

// A live value: fixed bytes, a cycle of byte strings, or a triangle wave.
struct pid_value {
  std::vector<std::vector<uint8_t>> values;  // one entry: fixed
  long step_ms = 1000;                       // time per entry of a cycle
  bool wave = false;
  long wave_min = 0, wave_max = 0, period_ms = 10000;
  int bytes = 1;
};

// Freeze frame 0 (service 02): the code that stored it and its PIDs' bytes.
struct freeze_frame_scenario {
  bool stored = false;
  uint16_t code = 0;
  std::map<uint8_t, std::vector<uint8_t>> pids;
};

struct ecu_scenario {
  std::string name;
  bool extended = false;        // 29-bit identifiers
  canid_t response_id = 0;      // without the extended-frame flag
  canid_t physical_id = 0;      // where its flow control and physical requests come
  long delay_ms = 0;
  bool silent = false;
  bool error_frame_before_answer = false;
  bool exact_dlc = false;       // frames only as long as their content
  bool multi_pid = true;        // false: 7F 01 12 to a service-01 request of several PIDs
  int shared_unsupported_nrc = NO_NRC;  // refuses a request of several PIDs holding one it lacks
  std::map<uint8_t, pid_value> pids;
  bool supported_given = false;
  std::vector<uint8_t> supported;  // PIDs the 00/20/40... bitmaps announce
  int unsupported_nrc = NO_NRC;    // answer to an unknown PID or InfoType
  std::map<uint8_t, std::vector<uint8_t>> infotypes;  // bytes after 49 <infotype>
  std::vector<uint16_t> dtcs[3];   // stored (03), pending (07), permanent (0A)
  int clear_busy = 0;              // 7F 04 78 this many times, then clear_answer
  int clear_answer = NO_NRC;       // NO_NRC: 44; else the NRC
  bool clear_empties_codes = true;
  std::map<uint8_t, int> service_nrc;
  std::vector<multiframe_fault> faults;
  std::map<std::vector<uint8_t>, std::vector<std::vector<uint8_t>>> raw_answers;
  freeze_frame_scenario freeze_frame;
  // Keyed by the start of a request's payload (service first); the longest key wins.
  std::map<std::vector<uint8_t>, long> delays_ms;   // answer delay instead of delay_ms
  std::map<std::vector<uint8_t>, int> pending;      // 7F <service> 78 this often before the answer
  long pending_ms = 200;                            // between those and the answer
  std::vector<uint8_t> silent_services;             // requests of these services stay unanswered
};

enum class error_frames_when { present, absent, always };

// Frames of random content on one identifier, as a faulty node would send.
struct noise_source {
  canid_t id = 0;          // 0: none
  long every_ms = 0;
  unsigned seed = 1;
};

struct presence_step {
  long at_ms;
  bool present;
};

struct scenario {
  std::string bus = "can0";
  uint8_t padding = 0x00;
  bool present = true;
  std::vector<presence_step> presence;
  long error_frame_every_ms = 0;  // 0: none
  uint32_t error_class = 0x1;     // transmit time-out
  error_frames_when error_when = error_frames_when::present;
  noise_source noise;
  std::vector<ecu_scenario> ecus;
};

// 1 and the scenario, or 0 with a reason in `error`.
int load_scenario(const char* path, scenario* out, std::string* error);
// "P0133" into its two bytes; -1 for a text that is no code.
int dtc_from_text(const char* text);
