// The CAN link as the agent brings it up and keeps it: a bring-up that fails
// reports "CANERR" and is tried again, and sockets whose bus went away are
// opened anew, on the CAN stand-in.
#include "obd_rig.h"

namespace {

using namespace obd_rig;

const std::vector<std::string> SENSORS = {"ENGRPM", "SPD"};

class CanLink : public ObdScenario {};

// 1000 bit/s is below what the controller can time: "ip" refuses it, the
// agent reports it once and keeps trying, and no ECU detection runs on a
// link that is not up. A bit rate it accepts, saved and reloaded, recovers.
TEST_F(CanLink, RefusedBitRateGivesCanerrAndIsRetriedUntilReloaded) {
  start_all(config_json(1000, SENSORS), vehicle_json());
  ASSERT_TRUE(wait_for_count(status(protocol::ST_CANERR, 0, 1), 1));
  ASSERT_TRUE(agent_.wait_for_line("RTNETLINK answers: Numerical argument out of domain",
                                   harness::DEFAULT_WAIT, 3));
  EXPECT_GE(agent_.count_lines("OBD2_ERROR : CAN SETUP FAILED."), 3);
  EXPECT_EQ(count(status(protocol::ST_CANERR, 0, 1)), 1);
  EXPECT_EQ(count(status(protocol::ST_MODEDETECTED)), 0);
  EXPECT_EQ(ecu_.count_lines("ecu-sim: request"), 0);

  write_config(config_json(500000, SENSORS));
  size_t from = replies().size();
  send(protocol::CMD_RELOAD);
  EXPECT_TRUE(wait_for_sequence(START_UP, from, 20s));
}

// The bus is not there when the agent starts: "CANERR" (no such device)
// until it appears, then the whole start-up.
TEST_F(CanLink, MissingBusGivesCanerrUntilItAppears) {
  write_config(config_json(500000, SENSORS));
  write_vehicle(vehicle_json());
  ASSERT_TRUE(start_agent());
  ASSERT_TRUE(agent_.wait_for_line("INTR_MQTT_INFO : successfully Subscribed topics"));
  ASSERT_TRUE(agent_.wait_for_line("Cannot find device \"can0\"", harness::DEFAULT_WAIT, 2));
  ASSERT_TRUE(wait_for_count(status_with_cause(protocol::ST_CANERR, "no_interface"), 1));
  size_t from = replies().size();
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_ecu());
  EXPECT_TRUE(wait_for_sequence(START_UP, from, 20s));
}

// The hub (the stand-in's interface) restarts while the agent idles: the
// sockets of the old one are dead for good, so the agent opens new ones and
// the heartbeat finds the ECU again, within 10 s of the bus being back.
TEST_F(CanLink, HubRestartedWhileIdleFindsTheEcuAgainWithinTenSeconds) {
  start_and_settle(config_json(500000, SENSORS), vehicle_json());
  ASSERT_TRUE(wait_for_count(status(protocol::ST_ECU), 1, 15s));
  ecu_.stop();
  hub_.stop();
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_ecu());
  int ecu_before = count(status(protocol::ST_ECU));
  EXPECT_TRUE(wait_for_count(status(protocol::ST_ECU), ecu_before + 1, 10s));
  EXPECT_GE(agent_.count_lines("OBD2 WARN: CAN link lost (bus hung up)"), 1);
  EXPECT_GE(agent_.count_lines("OBD2_INFO : CAN link restored."), 1);
  EXPECT_EQ(agent_.count_lines("INIT CAN SOCKET FAILED"), 0);
}

}  // namespace
