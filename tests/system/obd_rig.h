// A vehicle, its bus and the agent for the OBD scenarios: the scenario's
// broker, the CAN stand-in (vcan-hub can0), the ECU simulator playing a
// vehicle file, obd-agent on the stand-in, and a probe that sees what the
// panel would see.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "common/short_keys.h"
#include "harness.h"

namespace obd_rig {

using namespace std::chrono_literals;

// Service-01 PIDs in catalogue order: the order of LIVE_PIDS.
inline constexpr uint8_t CATALOGUE_PIDS[pid_keys::COUNT] = {
    0x04, 0x05, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x22, 0x2F, 0x33, 0x42,
    0x46, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x23, 0x2C, 0x2D, 0x2E, 0x30,
    0x31, 0x3C, 0x3D, 0x3E, 0x3F, 0x44, 0x45, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D,
    0x4E, 0x06, 0x07, 0x08, 0x09, 0x21, 0x32, 0x43, 0x5C, 0x5D, 0x5E, 0x61, 0x62, 0x63};

// An agent status packet as the panel receives it.
inline std::string status(const std::string& word, int cmd = 0, int error = 0) {
  return R"({"TYP":1,"CMD":)" + std::to_string(cmd) + R"(,"ERROR":)" + std::to_string(error) +
         R"(,"DATA":{"msg":")" + word + R"("}})";
}
// A "NOECU" or "CANERR" with why ("CAUSE" after "msg").
inline std::string status_with_cause(const std::string& word, const std::string& cause) {
  return R"({"TYP":1,"CMD":0,"ERROR":1,"DATA":{"msg":")" + word + R"(","CAUSE":")" + cause +
         R"("}})";
}
// The vehicle of most scenarios is on the bus and acknowledges, silent or
// absent: a quiet bus.
inline std::string noecu(const std::string& cause = "quiet_bus") {
  return status_with_cause(protocol::ST_NOECU, cause);
}
inline std::string command(int cmd) {
  return R"({"TYP": 1, "CMD": )" + std::to_string(cmd) + "}";
}
inline const std::vector<std::string> START_UP = {
    status(protocol::ST_MODEDETECTED), status(protocol::ST_GOTINFO), status(protocol::ST_GOTPID),
    status(protocol::ST_SAVSUC)};

// The compact DTC reply, from the code lists as JSON array members.
inline std::string dtc_reply(const std::string& stored, const std::string& pending,
                             const std::string& permanent) {
  return R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":[)" + stored + R"(],"PNDDTC":[)" + pending +
         R"(],"PRMDTC":[)" + permanent + "]}}";
}
inline bool is_live_reply(const std::string& payload) {
  return payload.rfind("{\n  \"TYP\": 1,\n  \"CMD\": 2,", 0) == 0;
}
// The live reply of engine_ecu_json() for the sensors ENGRPM, SPD, COLTMP
// and ENGLD.
inline const std::string ENGINE_LIVE_REPLY =
    "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n"
    "    \"ENGRPM\": 1726.00,\n"
    "    \"SPD\": 40.00,\n"
    "    \"COLTMP\": 83.00,\n"
    "    \"ENGLD\": 20.00\n"
    "  }\n}";

// config.json with the bit rate, the live sensors shown and the DTC kinds.
inline std::string config_json(int bitrate, const std::vector<std::string>& sensors,
                               const std::string& show_dtc =
                                   R"({"STRDTC": 1, "PNDDTC": 1, "PRMDTC": 1})") {
  std::string list;
  for (const std::string& name : sensors)
    list += (list.empty() ? "" : ", ") + std::string(R"({"name": ")") + name +
            R"(", "fname": ")" + name + R"(", "unit": "", "show": 1})";
  return R"({"can_port": {"padding": 170, "BR": )" + std::to_string(bitrate) +
         R"(, "Can_Type": "CAN", "Engine_type": "Maruti"}, "live_page": {"sensors": [)" + list +
         R"(], "sensor_count": )" + std::to_string(sensors.size()) + R"(}, "show_dtc": )" +
         show_dtc + "}";
}

// The text of ecu_info.json, in its tab-indented layout.
struct ecu_info {
  // One of the other ECUs that answered, as OTHER_ECUS lists it.
  struct other_ecu {
    std::string id, vid = "N/A", cid = "N/A", cvn = "N/A", ecunm = "N/A";
  };
  std::string vid = "N/A", cid = "N/A", cvn = "N/A", ecunm = "N/A", proto = "UNKNOWN";
  int br = 0;
  std::set<uint8_t> available = {0x04, 0x05, 0x0A, 0x0B, 0x0C};  // the reset's five
  std::vector<other_ecu> others;

  std::string text() const {
    std::string t = "{\n\t\"ECU_INFO\":\t{\n";
    t += "\t\t\"VID\":\t\"" + vid + "\",\n\t\t\"CID\":\t\"" + cid + "\",\n";
    t += "\t\t\"CVN\":\t\"" + cvn + "\",\n\t\t\"ECUNM\":\t\"" + ecunm + "\",\n";
    t += "\t\t\"PROTO\":\t\"" + proto + "\",\n\t\t\"BR\":\t" + std::to_string(br) + "\n\t},\n";
    t += "\t\"LIVE_PIDS\":\t{\n";
    for (int i = 0; i < pid_keys::COUNT; ++i)
      t += std::string("\t\t\"") + pid_keys::KEYS[i] + "\":\t" +
           (available.count(CATALOGUE_PIDS[i]) ? "1" : "0") + (i + 1 < pid_keys::COUNT ? ",\n" : "\n");
    t += "\t}";
    if (!others.empty()) {
      t += ",\n\t\"OTHER_ECUS\":\t[";
      for (size_t i = 0; i < others.size(); ++i) {
        const other_ecu& o = others[i];
        t += (i ? ", {" : "{");
        t += "\n\t\t\t\"ID\":\t\"" + o.id + "\",\n\t\t\t\"VID\":\t\"" + o.vid + "\",\n";
        t += "\t\t\t\"CID\":\t\"" + o.cid + "\",\n\t\t\t\"CVN\":\t\"" + o.cvn + "\",\n";
        t += "\t\t\t\"ECUNM\":\t\"" + o.ecunm + "\"\n\t\t}";
      }
      t += "]";
    }
    return t + "\n}";
  }
};

// Members of the simulated ECU: name and JSON value text.
using members = std::vector<std::pair<std::string, std::string>>;

// The engine ECU most scenarios use, as a JSON object; overrides replace
// members of the same name (an empty value removes one) or add members.
inline std::string engine_ecu_json(const members& overrides = {}) {
  members ecu = {
      {"name", R"("engine")"},
      {"addressing", R"("11bit")"},
      {"vin", R"("1HGCM82633A004352")"},
      {"calibration_id", R"("JMB*36761500")"},
      {"cvn", R"("17 91 BC 82")"},
      {"ecu_name", R"("ECM-EngineControl")"},
      {"unsupported_nrc", R"("0x12")"},
      {"pids", R"({"04": "33", "05": "7B", "0C": "1A F8", "0D": "28", "2F": "99", "5C": "8C"})"},
      {"stored_dtcs", R"(["P0133", "P0420"])"},
      {"pending_dtcs", R"(["P0420"])"},
      {"permanent_dtcs", R"(["P0300"])"},
      {"clear", R"({"busy": 0, "answer": "positive", "empties_codes": false})"},
  };
  for (const auto& [name, value] : overrides) {
    auto at = std::find_if(ecu.begin(), ecu.end(), [&](const auto& m) { return m.first == name; });
    if (at == ecu.end())
      ecu.emplace_back(name, value);
    else
      at->second = value;
  }
  std::string text;
  for (const auto& [name, value] : ecu)
    if (!value.empty()) text += (text.empty() ? "" : ", ") + ("\"" + name + "\": " + value);
  return "{" + text + "}";
}

// A vehicle of the ECU objects given, with top-level members (text starting
// with a member, ending with a comma) before "ecus".
inline std::string vehicle_of(const std::vector<std::string>& ecus, const std::string& top = "") {
  std::string list;
  for (const std::string& ecu : ecus) list += (list.empty() ? "" : ", ") + ecu;
  return R"({"bus": "can0", "padding": "0x55", )" + top + R"( "ecus": [)" + list + "]}";
}

// The vehicle most scenarios use, one 11-bit engine ECU; overrides replace
// members of the same name (an empty value removes one) or add members.
inline std::string vehicle_json(const members& overrides = {}) {
  return vehicle_of({engine_ecu_json(overrides)});
}

// What that vehicle leaves in ecu_info.json after a full scan.
inline ecu_info scanned_vehicle(int bitrate, const std::string& proto = "ISO15765-4 (11-bit)") {
  ecu_info info;
  info.vid = "1HGCM82633A004352";
  info.cid = "JMB*36761500";
  info.cvn = "1791BC82";
  info.ecunm = "ECM-EngineControl";
  info.proto = proto;
  info.br = bitrate;
  info.available = {0x04, 0x05, 0x0C, 0x0D, 0x2F, 0x5C};
  return info;
}

class ObdScenario : public testing::Test {
 protected:
  ObdScenario() : ObdScenario(false) {}
  // Scenarios that follow the agent by its debug lines (each command taken,
  // each frame dropped) run it with OBD_AGENT_DEBUG=1.
  explicit ObdScenario(bool agent_debug_lines)
      : agent_{"obd-agent", {harness::program("obd-agent")}, agent_env(agent_debug_lines)} {}
  static std::vector<std::string> agent_env(bool debug_lines) {
    std::vector<std::string> env = {"LD_PRELOAD=" + harness::library("libvcan-preload.so")};
    if (debug_lines) env.push_back("OBD_AGENT_DEBUG=1");
    return env;
  }
  // The broker as on the board: these logins and the product's ACL; the
  // agent's environment gets login_env ("NAME=value") too.
  ObdScenario(const std::vector<harness::broker_login>& logins, const std::string& login_env,
              bool agent_debug_lines = false)
      : broker_(logins),
        agent_{"obd-agent", {harness::program("obd-agent")}, with(agent_env(agent_debug_lines), login_env)} {}
  static std::vector<std::string> with(std::vector<std::string> env, const std::string& more) {
    env.push_back(more);
    return env;
  }

  void SetUp() override {
    ASSERT_TRUE(broker_.start());
    probe_.subscribe(protocol::TOPIC_APP_TO_UI);
    ASSERT_TRUE(probe_.connect());
  }

  // config.json and its factory copy.
  void write_config(const std::string& text, const std::string& factory = "") {
    harness::write_config_file("default_config/default_config.json",
                               factory.empty() ? text : factory);
    harness::write_config_file("config.json", text);
  }
  void write_vehicle(const std::string& text) {
    std::ofstream(vehicle_path_, std::ios::binary | std::ios::trunc) << text;
  }

  bool start_bus() { return hub_.start() && hub_.wait_for_line("vcan-hub: serving can0"); }
  bool start_ecu() { return ecu_.start() && ecu_.wait_for_line("ecu-sim: ready on can0"); }
  bool start_agent() { return agent_.start(); }

  // Bus, agent and vehicle. The vehicle joins once the agent's link is up,
  // so that detection starts from a known point: the agent is looking for it.
  void start_all(const std::string& config, const std::string& vehicle) {
    write_config(config);
    write_vehicle(vehicle);
    ASSERT_TRUE(start_bus());
    ASSERT_TRUE(start_agent());
    ASSERT_TRUE(agent_.wait_for_line("INTR_MQTT_INFO : successfully Subscribed topics"));
    ASSERT_TRUE(start_ecu());
  }
  // The same, up to the end of the agent's start-up.
  void start_and_settle(const std::string& config, const std::string& vehicle) {
    start_all(config, vehicle);
    ASSERT_TRUE(wait_for_sequence(START_UP)) << "no start-up";
  }

  void send(int cmd) { ASSERT_TRUE(probe_.publish(protocol::TOPIC_UI_TO_APP, command(cmd))); }
  void signal_ecu(int sig) { ASSERT_EQ(kill(ecu_.pid(), sig), 0); }
  // Makes the vehicle go away (or come back) and waits until it has.
  void vehicle_present(bool present) {
    const char* line = present ? "ecu-sim: present" : "ecu-sim: absent";
    int before = ecu_.count_lines(line);
    signal_ecu(present ? SIGUSR2 : SIGUSR1);
    ASSERT_TRUE(ecu_.wait_for_line(line, harness::DEFAULT_WAIT, before + 1));
  }

  // Payloads on the agent's topic among messages, in order of arrival.
  static std::vector<std::string> replies_in(const std::vector<harness::mqtt_message>& messages) {
    std::vector<std::string> out;
    for (const harness::mqtt_message& m : messages)
      if (m.topic == protocol::TOPIC_APP_TO_UI) out.push_back(m.payload);
    return out;
  }
  static int count_in(const std::vector<std::string>& all, const std::string& payload) {
    int n = 0;
    for (const std::string& p : all) n += p == payload;
    return n;
  }
  std::vector<std::string> replies() { return replies_in(probe_.messages()); }
  std::vector<harness::mqtt_message> reply_messages() {
    std::vector<harness::mqtt_message> out;
    for (const harness::mqtt_message& m : probe_.messages())
      if (m.topic == protocol::TOPIC_APP_TO_UI) out.push_back(m);
    return out;
  }
  int count(const std::string& payload) { return count_in(replies(), payload); }
  // Index of the first occurrence of the run of payloads at or after from, or -1.
  static int find_run(const std::vector<std::string>& all, const std::vector<std::string>& run,
                      size_t from = 0) {
    for (size_t i = from; i + run.size() <= all.size(); ++i) {
      bool same = true;
      for (size_t k = 0; k < run.size() && same; ++k) same = all[i + k] == run[k];
      if (same) return static_cast<int>(i);
    }
    return -1;
  }
  // Waits until the payloads, one right after the other, arrived at or after from.
  bool wait_for_sequence(const std::vector<std::string>& run, size_t from = 0,
                         std::chrono::milliseconds bound = harness::DEFAULT_WAIT) {
    return probe_.wait_for(
        [&](const std::vector<harness::mqtt_message>& m) {
          return find_run(replies_in(m), run, from) >= 0;
        },
        bound);
  }
  bool wait_for_count(const std::string& payload, int n,
                      std::chrono::milliseconds bound = harness::DEFAULT_WAIT) {
    return probe_.wait_for(
        [&](const std::vector<harness::mqtt_message>& m) {
          return count_in(replies_in(m), payload) >= n;
        },
        bound);
  }
  // Waits until a reply satisfying the predicate arrived at or after index from.
  bool wait_for_reply(const std::function<bool(const std::string&)>& match, size_t from = 0,
                      std::chrono::milliseconds bound = harness::DEFAULT_WAIT) {
    return probe_.wait_for(
        [&](const std::vector<harness::mqtt_message>& m) {
          std::vector<std::string> all = replies_in(m);
          for (size_t i = from; i < all.size(); ++i)
            if (match(all[i])) return true;
          return false;
        },
        bound);
  }
  // Arrival times of every reply equal to payload.
  std::vector<std::chrono::steady_clock::time_point> arrivals(const std::string& payload) {
    std::vector<std::chrono::steady_clock::time_point> out;
    for (const harness::mqtt_message& m : reply_messages())
      if (m.payload == payload) out.push_back(m.arrived);
    return out;
  }
  std::string ecu_info_file() { return harness::read_config_file("ecu_info.json").value_or(""); }
  // ecu_info.json is written just after the status that announces it: waits
  // until it holds the text, printing what it holds otherwise.
  bool wait_for_file(const std::string& text, std::chrono::milliseconds bound = 5s) {
    if (harness::wait_until([&] { return ecu_info_file() == text; }, harness::scaled(bound)))
      return true;
    ADD_FAILURE() << "ecu_info.json holds:\n" << ecu_info_file() << "\nexpected:\n" << text;
    return false;
  }

  harness::broker broker_;
  harness::mqtt_probe probe_;
  std::string vehicle_path_ = harness::scenario_dir() + "/vehicle.json";
  harness::process hub_{"vcan-hub", {harness::program("vcan-hub"), "can0"}};
  harness::process ecu_{"ecu-sim", {harness::program("ecu-sim"), vehicle_path_}};
  harness::process agent_;
};

}  // namespace obd_rig
