// The vehicle's identification as ecu_info.json shows it to the panel, from
// service 09 answers laid out as an ECU sends them.
#include <gtest/gtest.h>

#include "obd_rig.h"

namespace {

using namespace obd_rig;

class ObdVehicleInfo : public ObdScenario {};

// An ECU with two calibrations: each calibration ID and each CVN is shown,
// joined with ", "; the ECU name is its acronym, '-' and its name.
TEST_F(ObdVehicleInfo, SeveralCalibrationsAreAllShown) {
  start_and_settle(config_json(500000, {"ENGRPM"}),
                   vehicle_json({{"calibration_id", R"(["JMB*36761500", "TCM-0042"])"},
                                 {"cvn", R"(["17 91 BC 82", "00 0F F0 1E"])"},
                                 {"ecu_name", R"("ECM-EngineControl")"}}));
  ecu_info info = scanned_vehicle(500000);
  info.cid = "JMB*36761500, TCM-0042";
  info.cvn = "1791BC82, 000FF01E";
  EXPECT_TRUE(wait_for_file(info.text()));
}

}  // namespace
