#include "panel/pages/relay_outputs.h"

#include <nlohmann/json.hpp>

#include "common/protocol.h"
#include "panel/base/panel_json.h"

namespace {
std::map<int, int> sent_states;
}  // namespace

int relay_output_state(int output) {
  const auto found = sent_states.find(output);
  return found != sent_states.end() ? found->second : 0;
}

std::string relay_packet_text(const std::map<int, int>& states) {
  nlohmann::ordered_json outputs = nlohmann::ordered_json::object();
  for (const auto& [output, state] : states) {
    const int value = state ? 1 : 0;
    outputs["DO" + std::to_string(output)] = value;
    sent_states[output] = value;
  }
  const nlohmann::ordered_json packet = {
      {protocol::KEY_TYP, protocol::TYP_RELAY},
      {protocol::KEY_CMD, protocol::CMD_RELAY_SET},
      {protocol::KEY_DATA,
       {{protocol::KEY_METHOD, protocol::RELAY_METHOD_STATUS},
        {protocol::KEY_PARAMS,
         {{protocol::KEY_MSGID, protocol::RELAY_MSGID_DO_VAL}, {protocol::KEY_DO, outputs}}}}}};
  return panel_json_text(packet);
}

const std::map<int, int>& relay_outputs_sent() { return sent_states; }

void forget_relay_outputs() { sent_states.clear(); }
