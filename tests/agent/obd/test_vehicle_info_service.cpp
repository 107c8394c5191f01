#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "agent/ground/ecu_list.h"
#include "agent/obd/vehicle_info.h"
#include "fake_ecu.h"

namespace {

std::vector<uint8_t> answer_of(std::vector<uint8_t> head, const std::string& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

const std::string VIN = "WVWZZZ1JZXW000001";

EcuAnswer full_identification(int, const std::vector<uint8_t>& request) {
  switch (request[2]) {
    case 0x02: return EcuAnswer{answer_of({0x49, 0x02, 0x01}, VIN)};  // 20 bytes: multi-frame
    case 0x04: return EcuAnswer{answer_of({0x49, 0x04, 0x01}, std::string("CAL-0042\0\0\0\0\0\0\0\0", 16))};
    case 0x06: return EcuAnswer{{0x49, 0x06, 0x01, 0xA1, 0xB2, 0xC3, 0xD4}};
    default: return EcuAnswer{answer_of({0x49, 0x0A, 0x01}, std::string("ECM\0-EngineControl\0\0", 20))};
  }
}

std::vector<std::pair<int, std::string>> records() {
  std::vector<std::pair<int, std::string>> out;
  for (int i = 0; i < g_vehicle_info_count; ++i)
    out.emplace_back(g_vehicle_info[i].info_type, g_vehicle_info[i].text);
  return out;
}

TEST(VehicleInfoService, AllFourInfoTypesInOrder) {
  FakeEcu ecu(full_identification);
  EXPECT_EQ(get_vehicle_info(1), 1);
  EXPECT_EQ(records(), (std::vector<std::pair<int, std::string>>{
                           {0x02, VIN}, {0x04, "CAL-0042"}, {0x06, "A1B2C3D4"}, {0x0A, "ECM-EngineControl"}}));
  std::vector<SeenRequest> seen = ecu.requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3].data[1], 0x09);
  EXPECT_EQ(seen[3].data[2], 0x0A);
}

// The transmission beside the engine: the engine's records as before, the
// transmission's kept apart with its identifier, each asked of it alone.
TEST(VehicleInfoService, OtherListedEcusAreReadToo) {
  g_ecu_count = 2;
  g_ecu_list[0] = {1, 0x7E8};
  g_ecu_list[1] = {1, 0x7E9};
  // Single frames only: this stand-in serves both ECUs from one thread,
  // and a first frame nobody takes would hold the other ECU's answer back.
  FakeEcu ecu(FakeEcu::Responders([](int mode, const std::vector<uint8_t>& request) {
    const bool cvn = request[2] == 0x06;
    EcuAnswer engine = cvn ? full_identification(mode, request) : EcuAnswer{{0x7F, 0x09, 0x31}};
    EcuAnswer gearbox = cvn ? EcuAnswer{{0x49, 0x06, 0x01, 0x5E, 0x2A, 0x90, 0x0C}}
                            : EcuAnswer{{0x7F, 0x09, 0x31}};
    gearbox.from = 0x7E9;
    return std::vector<EcuAnswer>{engine, gearbox};
  }));
  EXPECT_EQ(get_vehicle_info(1), 1);
  EXPECT_EQ(records(), (std::vector<std::pair<int, std::string>>{{0x06, "A1B2C3D4"}}));
  ASSERT_EQ(g_other_ecu_count, 1);
  EXPECT_EQ(g_other_ecu_info[0].response_id, 0x7E9u);
  ASSERT_EQ(g_other_ecu_info[0].record_count, 1);
  EXPECT_EQ(g_other_ecu_info[0].records[0].info_type, 0x06);
  EXPECT_STREQ(g_other_ecu_info[0].records[0].text, "5E2A900C");
  EXPECT_EQ(ecu.requests().size(), 8u);
  g_ecu_count = 0;
  g_other_ecu_count = 0;
}

TEST(VehicleInfoService, RefusedAndMismatchedInfoTypesAreSkipped) {
  FakeEcu ecu([](int mode, const std::vector<uint8_t>& request) {
    if (request[2] == 0x0A) return EcuAnswer{{0x7F, 0x09, 0x31}};
    if (request[2] == 0x04) return full_identification(mode, {0x02, 0x09, 0x02});  // a VIN instead
    return full_identification(mode, request);
  });
  EXPECT_EQ(get_vehicle_info(1), 1);
  EXPECT_EQ(records(),
            (std::vector<std::pair<int, std::string>>{{0x02, VIN}, {0x06, "A1B2C3D4"}}));
}

TEST(VehicleInfoService, EarlierRecordsAreNotKeptByALaterCall) {
  {
    FakeEcu ecu(full_identification);
    ASSERT_EQ(get_vehicle_info(1), 1);
  }
  FakeEcu refusing([](int, const std::vector<uint8_t>&) { return EcuAnswer{{0x7F, 0x09, 0x12}}; });
  EXPECT_EQ(get_vehicle_info(1), 0);
  EXPECT_EQ(g_vehicle_info_count, 0);
}

}  // namespace
