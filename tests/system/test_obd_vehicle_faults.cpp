// Vehicles that answer little or nothing: an ECU without service 09, a
// silent ECU, and a bus full of error frames with the vehicle gone. The agent
// reports each within seconds and its relays keep switching.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

class VehicleFaults : public ObdScenario {
 protected:
  int requests(const std::string& bytes) { return ecu_.count_lines("request 7DF " + bytes); }
};

// Each InfoType gets no answer within a second: start-up completes within
// the harness's 10 s bound, the file holding no identification.
TEST_F(VehicleFaults, EcuWithoutService09IsScannedWithinSeconds) {
  start_and_settle(config_json(500000, {"ENGRPM"}), vehicle_json({{"silent_services", R"(["09"])"}}));
  ecu_info info = scanned_vehicle(500000);
  info.vid = info.cid = info.cvn = info.ecunm = "N/A";
  EXPECT_TRUE(wait_for_file(info.text()));
  EXPECT_EQ(agent_.count_lines("OBD2 WARN: Failed to request InfoType 0A"), 1);
}

// A DTC read of an ECU that stopped answering fails ("NORES") within a few
// seconds, long before the panel's 20 s wait ends.
TEST_F(VehicleFaults, SilentEcuDtcReadFailsWithinSeconds) {
  start_and_settle(config_json(500000, {"ENGRPM"}), vehicle_json());
  vehicle_present(false);
  send(protocol::CMD_READ_DTC);
  EXPECT_TRUE(wait_for_count(status(protocol::ST_NORES, 1, 1), 1, 8s));
}

std::string relay_packet(const std::string& members) {
  return R"({"TYP": 2, "CMD": 1, "DATA": {"method": "status", "params": {"msgid": "do_val", "DO": {)" +
         members + "}}}}";
}

std::string chip4() {
  std::ifstream in("/run/gpio-sim/gpiochip4");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The vehicle goes away and the controller reports 20 transmit time-outs a
// second: the heartbeat still ends at its deadline, "NOECU" follows within
// 10 s, and relay packets, sent while a command waits for the OBD thread's
// lock, still switch the lines.
TEST_F(VehicleFaults, ErrorFramesWithTheVehicleGone) {
  for (int chip : {4, 3, 0}) std::ofstream("/run/gpio-sim/gpiochip" + std::to_string(chip)).flush();
  harness::process agent{"obd-agent-gpio", {harness::program("obd-agent")},
                         {"LD_PRELOAD=" + harness::library("libvcan-preload.so") + ":" +
                          harness::library("libgpio-sim.so")}};
  write_config(config_json(500000, {"ENGRPM"}));
  write_vehicle(vehicle_of({engine_ecu_json()}, R"("error_frames": {"every_ms": 50, "when": "absent"},)"));
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(agent.start());
  ASSERT_TRUE(agent.wait_for_line("INTR_MQTT_INFO : successfully Subscribed topics"));
  ASSERT_TRUE(agent.wait_for_line("DO_INFO: GPIO initialized, all 12 relays set HIGH."));
  ASSERT_TRUE(start_ecu());
  ASSERT_TRUE(wait_for_sequence(START_UP));
  ASSERT_TRUE(wait_for_count(status(protocol::ST_ECU), 1, 12s));

  const int lost = count(noecu());
  vehicle_present(false);
  EXPECT_TRUE(wait_for_count(noecu(), lost + 1, 10s));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    send(protocol::CMD_IDLE);  // waits for the lock the heartbeat holds
    const std::string level = round % 2 == 0 ? "\n10 0\n" : "\n10 1\n";
    ASSERT_TRUE(probe_.publish(protocol::TOPIC_UI_TO_APP,
                               relay_packet(round % 2 == 0 ? R"("DO0": 1)" : R"("DO0": 0)"), 1));
    harness::wait_until([&] { return chip4().find(level) != std::string::npos; }, 5s);
    EXPECT_NE(chip4().find(level), std::string::npos) << chip4();
  }
  EXPECT_TRUE(wait_for_count(noecu(), lost + 2, 10s));
  agent.stop();
}

}  // namespace
