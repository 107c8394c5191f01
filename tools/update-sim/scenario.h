// What the simulated update service answers, read from a JSON scenario:
//
//   {
//     "cur_ver": "1.0.0", "new_ver": "1.1.0", "chang": ["Faster start-up"],
//     "check_status": 200,          // reply status to CHKVER; null: no reply at all
//     "download": {
//       "total": 8,                 // total_dw of every progress message
//       "steps": [1, 2, 4, 6],      // dw_per of the progress messages, in order
//       "step_ms": 300,             // pause before each message
//       "stall_after": -1,          // first download only: silence after this many steps
//       "status": 200               // not 200: a failure reply instead of completion
//     },
//     "install_status": 200,        // reply to INSTALL; null: no reply
//     "cancel_status": 200          // reply to DELINSTALL; null: no reply
//   }
//
// Absent members take the values shown. A cur_ver or new_ver of "" is sent
// as an empty text; null leaves the member out.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct Scenario {
  nlohmann::json cur_ver = "1.0.0";
  nlohmann::json new_ver = "1.1.0";
  nlohmann::json chang = nlohmann::json::array({"Faster start-up", "Clearer DTC descriptions"});
  std::optional<int> check_status = 200;
  double total = 8;
  std::vector<double> steps = {1, 2, 4, 6};
  int step_ms = 300;
  int stall_after = -1;
  int download_status = 200;
  std::optional<int> install_status = 200;
  std::optional<int> cancel_status = 200;
};

// The scenario of `path`, or the defaults for an empty path; nothing (with
// `why` set) for a file that cannot be read or has members of a wrong type.
std::optional<Scenario> load_scenario(const std::string& path, std::string& why);
