/*
 * Writes a JSON document as one spaced line by walking objects and arrays itself and leaving only
 * keys and scalars to the library's dump(). The library's own layouts are compact without spaces
 * or spread over several lines, so neither gives this form.
 */
#include "panel/base/panel_json.h"

#include "common/protocol.h"

namespace {

void append_text(const nlohmann::ordered_json& value, std::string& out) {
  constexpr bool ensure_ascii = true;
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ", ";
      first = false;
      // Wrapping the key as a JSON value lets dump() add the quotes and escapes.
      out += nlohmann::ordered_json(key).dump(-1, ' ', ensure_ascii);
      out += ": ";
      append_text(member, out);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      // The separator goes before every item but the first, so [1,2] becomes "[1, 2]" and an empty
      // array "[]".
      if (!first) out += ", ";
      first = false;
      append_text(item, out);
    }
    out += ']';
  } else {
    out += value.dump(-1, ' ', ensure_ascii);
  }
}

}  // namespace

std::string panel_json_text(const nlohmann::ordered_json& document) {
  std::string out;
  append_text(document, out);
  return out;
}

std::string panel_command_text(int typ, int cmd) {
  nlohmann::ordered_json packet;
  packet[protocol::KEY_TYP] = typ;
  packet[protocol::KEY_CMD] = cmd;
  return panel_json_text(packet);
}
