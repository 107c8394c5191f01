// Why no ECU answers, as the panel hears it: the "CAUSE" of "NOECU" (and of
// "CANERR") for each thing the bus and the controller can report, on the
// CAN stand-in.
#include "obd_rig.h"

namespace {

using namespace obd_rig;

const std::vector<std::string> SENSORS = {"ENGRPM", "SPD"};

class NoEcuCause : public ObdScenario {
 protected:
  // A bus whose frames a wrong bit rate, wiring or termination spoils.
  bool start_faulty_bus(const char* fault) {
    faulty_hub_ = std::make_unique<harness::process>(
        "vcan-hub", std::vector<std::string>{harness::program("vcan-hub"), "--fault", fault, "can0"});
    return faulty_hub_->start() && faulty_hub_->wait_for_line("vcan-hub: serving can0");
  }
  void start_agent_and_wait() {
    ASSERT_TRUE(start_agent());
    ASSERT_TRUE(agent_.wait_for_line("INTR_MQTT_INFO : successfully Subscribed topics"));
  }
  void expect_cause_on_faulty_bus(const char* fault, const char* cause) {
    write_config(config_json(500000, SENSORS));
    write_vehicle(vehicle_json());
    ASSERT_TRUE(start_faulty_bus(fault));
    ASSERT_TRUE(start_ecu());
    start_agent_and_wait();
    EXPECT_TRUE(wait_for_count(noecu(cause), 2, 15s));
    EXPECT_EQ(count(status(protocol::ST_MODEDETECTED)), 0);
    EXPECT_EQ(ecu_.count_lines("ecu-sim: request"), 0);
  }
  std::unique_ptr<harness::process> faulty_hub_;
};

// Nothing serves can0: the bring-up fails and both words say the interface
// is missing; the "NOECU" follows once the bus came and went again.
TEST_F(NoEcuCause, MissingInterface) {
  write_config(config_json(500000, SENSORS));
  start_agent_and_wait();
  ASSERT_TRUE(wait_for_count(status_with_cause(protocol::ST_CANERR, "no_interface"), 1));

  ASSERT_TRUE(start_bus());
  write_vehicle(vehicle_json());
  ASSERT_TRUE(start_ecu());
  ASSERT_TRUE(wait_for_sequence(START_UP, 0, 20s));
  ecu_.stop();
  hub_.stop();
  EXPECT_TRUE(wait_for_count(noecu("no_interface"), 1, 15s));
}

// A bus with the controller as it is after a wrong bit rate: bus-off (an
// error frame each time it tries), or error-passive (it said so once).
// Nothing reaches the vehicle, so nothing is detected.
TEST_F(NoEcuCause, ControllerBusOff) { expect_cause_on_faulty_bus("bus-off", "bus_off"); }
TEST_F(NoEcuCause, ControllerErrorPassive) {
  expect_cause_on_faulty_bus("error-passive", "error_passive");
}

// The agent alone on the bus: its requests go unacknowledged. Then the
// vehicle joins with the ignition off (on the bus, acknowledging, silent).
TEST_F(NoEcuCause, UnacknowledgedThenQuietBus) {
  write_config(config_json(500000, SENSORS));
  write_vehicle(R"({"bus": "can0", "ecus": [{"silent": true}]})");
  ASSERT_TRUE(start_bus());
  start_agent_and_wait();
  ASSERT_TRUE(wait_for_count(noecu("no_ack"), 2, 15s));
  EXPECT_GE(agent_.count_lines("OBD2 WARN: CAN error frame: no acknowledgement"), 1);
  EXPECT_EQ(count(noecu()), 0);

  ASSERT_TRUE(start_ecu());
  const int unacknowledged = count(noecu("no_ack"));
  // The first report after the join may still hold errors from before it.
  ASSERT_TRUE(wait_for_count(noecu(), 2, 15s));
  EXPECT_LE(count(noecu("no_ack")), unacknowledged + 1);
  EXPECT_GE(ecu_.count_lines("ecu-sim: request"), 2);
}

// An ECU that answers the heartbeat only with negative answers refuses.
TEST_F(NoEcuCause, EcuThatRefuses) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  write_vehicle(vehicle_json({{"nrc", R"({"01": "0x22"})"}}));
  signal_ecu(SIGHUP);
  ASSERT_TRUE(ecu_.wait_for_line("ecu-sim: reloaded"));
  EXPECT_TRUE(wait_for_count(noecu("refused"), 1, 30s));
  EXPECT_EQ(count(noecu()), 0);
}

}  // namespace
