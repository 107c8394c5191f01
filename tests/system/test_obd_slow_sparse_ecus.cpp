// Vehicles that answer late, support few PIDs, refuse requests holding a PID
// they lack, or have several 29-bit ECUs: what the panel sees of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

// A service-01 request the simulator logged: its PIDs.
struct logged_request {
  std::string id;
  std::vector<int> pids;
};

// "ecu-sim: request 7DF 07 01 04 05 0C 0D 2F 5C" lines from `from` on.
std::vector<logged_request> live_requests(const std::vector<std::string>& lines, size_t from = 0) {
  std::vector<logged_request> out;
  const std::string head = "ecu-sim: request ";
  for (size_t i = from; i < lines.size(); ++i) {
    if (lines[i].rfind(head, 0) != 0) continue;
    std::istringstream in(lines[i].substr(head.size()));
    logged_request r;
    std::string pci, sid;
    in >> r.id >> pci >> sid;
    if (sid != "01") continue;
    int count = static_cast<int>(std::strtol(pci.c_str(), nullptr, 16)) - 1;
    for (int k = 0; k < count; ++k) {
      std::string pid;
      in >> pid;
      r.pids.push_back(static_cast<int>(std::strtol(pid.c_str(), nullptr, 16)));
    }
    out.push_back(r);
  }
  return out;
}

bool is_bitmap(int pid) { return pid % 0x20 == 0; }

class LiveScenario : public ObdScenario {
 protected:
  // Live data until n live replies came, then idle; the simulator's lines
  // from the live command on.
  size_t run_live(int n) {
    size_t from = ecu_.lines().size();
    send(protocol::CMD_LIVE);
    EXPECT_TRUE(wait_for_live_replies(n));
    send(protocol::CMD_IDLE);
    return from;
  }
  bool wait_for_live_replies(int n) {
    return probe_.wait_for(
        [n](const std::vector<harness::mqtt_message>& m) {
          int live = 0;
          for (const std::string& p : replies_in(m)) live += is_live_reply(p);
          return live >= n;
        },
        20s);
  }
};

std::vector<std::string> all_sensors() {
  return std::vector<std::string>(pid_keys::KEYS.begin(), pid_keys::KEYS.end());
}

// An ECU answering every request late is found, identified, probed and read.
class SlowEcu : public ObdScenario, public testing::WithParamInterface<int> {};

TEST_P(SlowEcu, IsFoundAndRead) {
  const int delay_ms = GetParam();
  start_all(config_json(500000, {"ENGRPM", "SPD", "COLTMP", "ENGLD"}),
            vehicle_json({{"delay_ms", std::to_string(delay_ms)}}));
  ASSERT_TRUE(wait_for_sequence(START_UP, 0, 30s)) << "no start-up";
  // Absent until it joined, never after.
  const size_t found = static_cast<size_t>(find_run(replies(), START_UP));
  EXPECT_TRUE(wait_for_file(scanned_vehicle(500000).text()));
  send(protocol::CMD_LIVE);
  ASSERT_TRUE(wait_for_count(ENGINE_LIVE_REPLY, 2, 20s));
  send(protocol::CMD_IDLE);
  for (const std::string& p : replies()) {
    if (is_live_reply(p)) {
      EXPECT_EQ(p, ENGINE_LIVE_REPLY);
    }
  }
  // Heartbeats keep finding it.
  ASSERT_TRUE(wait_for_count(status(protocol::ST_ECU), 1, 15s));
  const std::vector<std::string> all = replies();
  EXPECT_EQ(count_in(std::vector<std::string>(all.begin() + static_cast<long>(found), all.end()), noecu()), 0);
}

INSTANTIATE_TEST_SUITE_P(Late, SlowEcu, testing::Values(150, 250),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// Every sensor chosen, the ECU supporting six by its bitmaps; the others
// stay silent or are refused (alone, or a whole request holding one).
struct sparse_case {
  const char* name;
  members ecu;
};

class SparseEcu : public LiveScenario, public testing::WithParamInterface<sparse_case> {};

TEST_P(SparseEcu, OnlySupportedSensorsAreAsked) {
  start_all(config_json(500000, all_sensors()), vehicle_json(GetParam().ecu));
  ASSERT_TRUE(wait_for_sequence(START_UP, 0, 30s)) << "no start-up";
  EXPECT_TRUE(wait_for_file(scanned_vehicle(500000).text()));
  const std::set<int> supported = {0x04, 0x05, 0x0C, 0x0D, 0x2F, 0x5C};
  // The probe asked the announced PIDs six a request.
  std::vector<logged_request> probe = live_requests(ecu_.lines());
  int shared = 0;
  for (const logged_request& r : probe) {
    shared += r.pids.size() > 1;
    for (int pid : r.pids) EXPECT_TRUE(is_bitmap(pid) || supported.count(pid)) << pid;
  }
  EXPECT_EQ(shared, 1);

  size_t from = run_live(3);
  for (const std::string& p : replies()) {
    if (!is_live_reply(p)) continue;
    EXPECT_NE(p.find("\"ENGRPM\": 1726.00"), std::string::npos) << p;
    EXPECT_NE(p.find("\"OILTEMP\": 100.00"), std::string::npos) << p;
    EXPECT_NE(p.find("\"FULPRS\": \"--\""), std::string::npos) << p;
    size_t dashes = 0;
    for (size_t at = p.find("\"--\""); at != std::string::npos; at = p.find("\"--\"", at + 1)) ++dashes;
    EXPECT_EQ(dashes, 50u) << p;
  }
  // Each live pass: one request of the six supported PIDs, nothing else.
  for (const logged_request& r : live_requests(ecu_.lines(), from)) {
    if (r.pids == std::vector<int>{0x00}) continue;  // a heartbeat
    EXPECT_EQ(r.pids, (std::vector<int>{0x04, 0x05, 0x0C, 0x0D, 0x2F, 0x5C}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ecu, SparseEcu,
    testing::Values(sparse_case{"SilentForTheRest", {{"unsupported_nrc", ""}}},
                    sparse_case{"RefusingTheRest", {{"shared_unsupported_nrc", R"("0x12")"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An ECU announcing a PID it then refuses, and refusing every request that
// holds it: the probe leaves that PID out, the live passes keep asking the
// rest several PIDs a request.
TEST_F(LiveScenario, RefusalOfOnePidKeepsTheOthersShared) {
  const std::vector<std::string> sensors = {"ENGLD", "COLTMP", "FULPRS", "ENGRPM", "SPD", "FLLVL",
                                            "OILTEMP", "INTPRS", "TMADV", "INTTMP", "MSFLRT", "THRTPS"};
  start_all(config_json(500000, sensors),
            vehicle_json({{"pids", R"({"04": "33", "05": "7B", "0C": "1A F8", "0D": "28", "2F": "99",
                                      "5C": "8C", "0B": "65", "0E": "90", "0F": "41", "10": "01 2C",
                                      "11": "33"})"},
                          {"supported_pids", R"(["04", "05", "0A", "0B", "0C", "0D", "0E", "0F", "10",
                                                "11", "2F", "5C"])"},
                          {"shared_unsupported_nrc", R"("0x12")"}}));
  ASSERT_TRUE(wait_for_sequence(START_UP, 0, 30s)) << "no start-up";
  ecu_info info = scanned_vehicle(500000);
  info.available = {0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x2F, 0x5C};  // not 0A
  EXPECT_TRUE(wait_for_file(info.text()));

  size_t from = run_live(3);
  for (const std::string& p : replies()) {
    if (!is_live_reply(p)) continue;
    EXPECT_NE(p.find("\"FULPRS\": \"--\""), std::string::npos) << p;
    EXPECT_NE(p.find("\"INTTMP\": 25.00"), std::string::npos) << p;
    EXPECT_NE(p.find("\"THRTPS\": 20.00"), std::string::npos) << p;
  }
  // Eleven sensors, two requests a pass; none holds the refused PID.
  std::vector<logged_request> live = live_requests(ecu_.lines(), from);
  int passes = 0;
  for (const logged_request& r : live) {
    if (r.pids == std::vector<int>{0x00}) continue;
    EXPECT_GT(r.pids.size(), 1u);
    for (int pid : r.pids) EXPECT_NE(pid, 0x0A);
    passes += r.pids.size() == 6;
  }
  EXPECT_GE(passes, 3);
}

// Two 29-bit ECUs: both heard, the lowest address primary; each long
// answer gets its flow control on its own address.
TEST_F(ObdScenario, SeveralEcusOn29Bit) {
  const std::string transmission = R"({"name": "transmission", "addressing": "29bit",
      "response_id": "0x18DAF118", "calibration_id": "TCM*20471133", "ecu_name": "TCM-TransmissionCtl",
      "pids": {"0C": "03 20", "0D": "05", "05": "50", "04": "FF"},
      "stored_dtcs": ["P0730", "P0731", "P0732", "P0733"], "pending_dtcs": [], "permanent_dtcs": []})";
  start_all(config_json(500000, {"ENGRPM", "SPD", "COLTMP", "ENGLD"}),
            vehicle_of({engine_ecu_json({{"addressing", R"("29bit")"}, {"delay_ms", "3"}}), transmission}));
  ASSERT_TRUE(wait_for_sequence(START_UP, 0, 30s)) << "no start-up";
  EXPECT_TRUE(agent_.wait_for_line("OBD2_INFO : ECU 0x18DAF110 answers (primary)"));
  EXPECT_TRUE(agent_.wait_for_line("OBD2_INFO : ECU 0x18DAF118 answers"));
  ecu_info both = scanned_vehicle(500000, "ISO15765-4 (29-bit)");
  both.others = {{"0x18DAF118", "N/A", "TCM*20471133", "N/A", "TCM-TransmissionCtl"}};
  EXPECT_TRUE(wait_for_file(both.text()));
  // The engine's VIN came in several frames, its flow control to 0x18DA10F1.
  EXPECT_TRUE(ecu_.wait_for_line("ecu-sim: flow control 18DA10F1"));

  send(protocol::CMD_LIVE);
  ASSERT_TRUE(wait_for_count(ENGINE_LIVE_REPLY, 2, 20s));
  send(protocol::CMD_IDLE);

  size_t from = replies().size();
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_reply(
      [](const std::string& p) { return p.rfind(R"({"TYP":1,"CMD":1,"DATA")", 0) == 0; }, from, 20s));
  // In the order the answers came: the transmission's first.
  EXPECT_EQ(count(dtc_reply(R"("P0730","P0731","P0732","P0733","P0133","P0420")", R"("P0420")",
                            R"("P0300")")),
            1)
      << testing::PrintToString(replies());
  // The transmission's four codes took several frames: their flow control went to it.
  EXPECT_TRUE(ecu_.wait_for_line("ecu-sim: flow control 18DA18F1"));
}

}  // namespace
