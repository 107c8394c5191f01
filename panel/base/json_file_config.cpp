/*
 * Repairs a parsed config.json in memory by pairing each checked member with a type or range rule
 * and up to two fallbacks: the factory document's value, then a built-in one. The walk goes from
 * the top down, so a parent has the right shape before its children are looked at. One mending
 * object travels through all the checks to log and count the changes. A member that is absent is
 * left absent, and the factory document is only read.
 */
#include "panel/base/json_file_config.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "common/config_keys.h"
#include "common/protocol.h"
#include "common/short_keys.h"
#include "panel/base/console_log.h"

namespace {

using json = nlohmann::ordered_json;
using rule = bool (*)(const json&);

// Compares as double, so integers and floats follow one rule: 500000 and 500000.0 pass, 0.5 fails
// the truncation test. Both bounds are inclusive. A JSON boolean is not a number to the library,
// so true is refused even where a flag of 0 or 1 is expected.
bool whole_in(const json& item, double low, double high) {
  if (!item.is_number()) return false;
  const double value = item.get<double>();
  return std::isfinite(value) && value == std::trunc(value) && value >= low && value <= high;
}

bool is_padding(const json& item) {
  return whole_in(item, config_keys::PADDING_MIN, config_keys::PADDING_MAX);
}
bool is_bitrate(const json& item) {
  return whole_in(item, config_keys::BITRATE_MIN, config_keys::BITRATE_MAX);
}
bool is_flag(const json& item) { return whole_in(item, 0, 1); }
bool is_count(const json& item) { return whole_in(item, 0, INT32_MAX); }
bool is_text(const json& item) { return item.is_string(); }
bool is_can_type(const json& item) {
  return item.is_string() && (item == config_keys::CAN_TYPE_CAN || item == config_keys::CAN_TYPE_CANFD);
}
bool is_object(const json& item) { return item.is_object(); }
bool is_array(const json& item) { return item.is_array(); }

// Finds the log wording by comparing function pointers. is_text is not in the table and reaches
// the final return, so a new rule needs its own row or its failures are logged as NOT_A_TEXT.
const char* why_not(rule check) {
  using namespace config_keys;
  const std::pair<rule, const char*> reasons[] = {
      {is_padding, NOT_A_FILL_BYTE}, {is_bitrate, NOT_A_BIT_RATE}, {is_flag, NOT_A_FLAG},
      {is_count, NOT_A_COUNT},       {is_can_type, NOT_A_CAN_TYPE}, {is_object, NOT_AN_OBJECT},
      {is_array, NOT_AN_ARRAY}};
  for (const auto& [known, why] : reasons)
    if (known == check) return why;
  return NOT_A_TEXT;
}

// Logging and counting happen together in note(), so the total matches the log lines; a total
// above zero is what makes the caller keep the broken text.
struct mending {
  int mended = 0;
  void note(const std::string& member, const char* why, const std::string& value_from) {
    log_line("[config.json] " + member + " " + why + ": " + value_from);
    ++mended;
  }
};

// A factory value has to pass the same rule as the member it would replace; otherwise it counts as
// absent and the built-in value is next. The returned pointer points into the factory document, so
// that document must outlive its use.
const json* factory_member(const json* factory_parent, const char* key, rule check) {
  if (!factory_parent || !factory_parent->is_object()) return nullptr;
  const auto found = factory_parent->find(key);
  return found != factory_parent->end() && check(*found) ? &*found : nullptr;
}

// The member after the check: itself when it passes, the factory's (or the
// built-in) value in its place when it fails, nullptr when absent or removed.
json* check_member(mending& m, const std::string& where, json& object, const char* key,
                   rule check, const json* factory_parent, const json* builtin) {
  const auto found = object.find(key);
  // Absence is not a fault: nothing is added, logged or counted.
  if (found == object.end()) return nullptr;
  if (check(*found)) return &*found;
  const json* factory = factory_member(factory_parent, key, check);
  const json* value = factory ? factory : builtin;
  m.note(where + key, why_not(check),
         factory ? "factory value used" : (builtin ? "built-in value used" : "removed"));
  if (!value) {
    // An ordered_json object stores its members in a vector, so erasing one shifts those after it;
    // pointers to siblings taken earlier must not be used afterwards.
    object.erase(key);
    return nullptr;
  }
  *found = *value;
  return &*found;
}

// A factory list shorter than the configured one has no entry for the later positions, which gives
// nullptr rather than an error.
const json* factory_entry(const json* factory_list, std::size_t index) {
  if (!factory_list || !factory_list->is_array() || index >= factory_list->size()) return nullptr;
  const json& entry = (*factory_list)[index];
  return entry.is_object() ? &entry : nullptr;
}

const json ZERO = 0;
const json ONE = 1;
const json EMPTY_OBJECT = json::object();
const json EMPTY_ARRAY = json::array();
// The double braces make an object with the single member SHOW set to 0, not an array.
const json HIDDEN_ENTRY = {{config_keys::SHOW, 0}};

// The entries stand in a fixed order (catalogue PID or relay output), so
// the factory's entry at the same position is the one to take from.
void check_sensor_list(mending& m, const std::string& where, json& owner,
                       const json* factory_owner, std::size_t known_count, bool live) {
  json* list = check_member(m, where, owner, config_keys::SENSORS, is_array, factory_owner,
                            &EMPTY_ARRAY);
  if (!list) return;
  const json* factory_list = factory_member(factory_owner, config_keys::SENSORS, is_array);
  // Cut before the loop, so surplus entries are neither checked nor logged one by one: with a
  // known count of 12, a list of 15 loses positions 12 to 14 and counts as one mended member.
  if (list->size() > known_count) {
    m.note(where + config_keys::SENSORS, "holds more entries than there can be",
           "cut to " + std::to_string(known_count));
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(known_count), list->end());
  }
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::string at = where + config_keys::SENSORS + "[" + std::to_string(i) + "]";
    const json* factory = factory_entry(factory_list, i);
    json& entry = (*list)[i];
    if (!entry.is_object()) {
      m.note(at, config_keys::NOT_AN_OBJECT, factory ? "factory value used" : "built-in value used");
      // Without one, a hidden entry keeps the positions of those after it.
      entry = factory ? *factory : HIDDEN_ENTRY;
      continue;
    }
    // The texts have no built-in value: a bad one without a usable factory text is removed, while
    // a bad SHOW further down becomes 0 and hides the entry.
    check_member(m, at + ".", entry, config_keys::NAME, is_text, factory, nullptr);
    if (live) {
      check_member(m, at + ".", entry, config_keys::FNAME, is_text, factory, nullptr);
      check_member(m, at + ".", entry, config_keys::UNIT, is_text, factory, nullptr);
    }
    check_member(m, at + ".", entry, config_keys::SHOW, is_flag, factory, &ZERO);
  }
  // Comes after the last use of `list`, because removing a bad count can move the sensors member
  // inside its owner.
  check_member(m, where, owner, config_keys::SENSOR_COUNT, is_count, factory_owner, nullptr);
}

// Tells section names from engine-type names. If the engine type were called like the live page,
// its sensors would otherwise go through the home check and be cut to the relay count, 12 instead
// of 56.
bool is_section(const std::string& name) {
  for (const char* key : {config_keys::CAN_PORT, config_keys::LIVE_PAGE, config_keys::SHOW_DTC,
                          config_keys::HOME_PAGE})
    if (name == key) return true;
  return false;
}

void check_home_list(mending& m, json& root, const json* factory, const std::string& key) {
  json* owner = check_member(m, "", root, key.c_str(), is_object, factory, &EMPTY_OBJECT);
  if (!owner) return;
  check_sensor_list(m, key + ".", *owner, factory_member(factory, key.c_str(), is_object),
                    protocol::RELAY_COUNT, false);
}

}  // namespace

bool is_config_json_path(const std::string& path) {
  // Compares the whole last component: "/a/config.json" is compared from position 3 and a bare
  // "config.json" from 0, while "config.json.broken" does not match.
  const std::size_t slash = path.rfind('/');
  return path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos,
                      "config.json") == 0;
}

std::string factory_config_path(const std::string& config_path) {
  // A bare "config.json" gives "./default_config/default_config.json"; "/a/config.json" gives
  // "/a/default_config/default_config.json".
  const std::size_t slash = config_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : config_path.substr(0, slash);
  return folder + "/default_config/default_config.json";
}

int mend_config_document(json& config, const json& factory_document) {
  mending m;
  const json* factory = factory_document.is_object() ? &factory_document : nullptr;
  // Has to come first, since the lookups below need an object. A factory copy put in here still
  // goes through those checks, and a bad member in it then gets its built-in value. The empty
  // object has no members to check, so the result is 1.
  if (!config.is_object()) {
    m.note("the file", config_keys::NOT_AN_OBJECT, factory ? "factory value used" : "built-in value used");
    config = factory ? *factory : EMPTY_OBJECT;
  }
  if (json* can_port = check_member(m, "", config, config_keys::CAN_PORT, is_object, factory,
                                    &EMPTY_OBJECT)) {
    const json* f = factory_member(factory, config_keys::CAN_PORT, is_object);
    const std::string at = std::string(config_keys::CAN_PORT) + ".";
    // Static, so these fallbacks are built once, on the first call that finds a can_port member.
    static const json padding = 0, bitrate = 500000, can_type = config_keys::CAN_TYPE_CAN,
                      engine = config_keys::ENGINE_MAHINDRA;
    check_member(m, at, *can_port, config_keys::PADDING, is_padding, f, &padding);
    check_member(m, at, *can_port, config_keys::BITRATE, is_bitrate, f, &bitrate);
    check_member(m, at, *can_port, config_keys::CAN_TYPE, is_can_type, f, &can_type);
    check_member(m, at, *can_port, config_keys::ENGINE_TYPE, is_text, f, &engine);
  }
  if (json* live = check_member(m, "", config, config_keys::LIVE_PAGE, is_object, factory,
                                &EMPTY_OBJECT))
    check_sensor_list(m, std::string(config_keys::LIVE_PAGE) + ".", *live,
                      factory_member(factory, config_keys::LIVE_PAGE, is_object),
                      pid_keys::COUNT, true);
  if (json* show_dtc = check_member(m, "", config, config_keys::SHOW_DTC, is_object, factory,
                                    &EMPTY_OBJECT)) {
    const json* f = factory_member(factory, config_keys::SHOW_DTC, is_object);
    const std::string at = std::string(config_keys::SHOW_DTC) + ".";
    for (const char* kind : {config_keys::STRDTC, config_keys::PNDDTC, config_keys::PRMDTC})
      check_member(m, at, *show_dtc, kind, is_flag, f, &ONE);
  }
  // Looked up after can_port was mended, so a repaired engine type decides which home list is
  // checked. An absent or empty name selects none, and the shared home page below is checked
  // either way.
  const auto can_port = config.find(config_keys::CAN_PORT);
  if (can_port != config.end()) {
    const auto engine = can_port->find(config_keys::ENGINE_TYPE);
    if (engine != can_port->end() && engine->is_string() && !engine->get<std::string>().empty() &&
        !is_section(engine->get<std::string>()))
      check_home_list(m, config, factory, engine->get<std::string>());
  }
  check_home_list(m, config, factory, config_keys::HOME_PAGE);
  return m.mended;
}
