#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "agent/core/config.h"
#include "agent/core/obd_thread.h"
#include "agent/obd/dtc_read.h"
#include "fake_ecu.h"

namespace {

void enable_kinds(std::initializer_list<const char*> names) {
  g_dtc_count = 0;
  for (const char* name : names) snprintf(g_dtc_names[g_dtc_count++], CONFIG_NAME_SIZE, "%s", name);
}

EcuAnswer example_vehicle(int, const std::vector<uint8_t>& request) {
  switch (request[1]) {
    case 0x03: return EcuAnswer{{0x43, 0x02, 0x01, 0x33, 0x04, 0x20}};
    case 0x07: return EcuAnswer{{0x47, 0x01, 0x04, 0x20}};
    default: return EcuAnswer{{0x7F, 0x0A, 0x11}};
  }
}

std::vector<uint8_t> services_asked(FakeEcu& ecu) {
  std::vector<uint8_t> services;
  for (const SeenRequest& r : ecu.requests()) services.push_back(r.data[1]);
  return services;
}

class DtcRead : public testing::Test {
 protected:
  void SetUp() override {
    g_ecu_count = 1;
    g_ecu_list[0].mode = 1;
  }
  void TearDown() override { g_ecu_count = 0; }
};

TEST_F(DtcRead, StoredFilteredByPendingAndRefusedPermanent) {
  enable_kinds({"STRDTC", "PNDDTC", "PRMDTC"});
  FakeEcu ecu(example_vehicle);
  EXPECT_STREQ(handle_dtc_command(),
               R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0420"],"PNDDTC":["P0420"],"PRMDTC":[]}})");
  EXPECT_EQ(services_asked(ecu), (std::vector<uint8_t>{0x03, 0x07, 0x0A}));
}

TEST_F(DtcRead, OnlyStoredEnabledLeavesEveryArrayEmpty) {
  enable_kinds({"STRDTC"});
  FakeEcu ecu(example_vehicle);
  EXPECT_STREQ(handle_dtc_command(),
               R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":[],"PNDDTC":[],"PRMDTC":[]}})");
  EXPECT_EQ(services_asked(ecu), (std::vector<uint8_t>{0x03}));
}

TEST_F(DtcRead, NoKindEnabledSendsNothing) {
  enable_kinds({"stored", "PNDDTC "});
  FakeEcu ecu(example_vehicle);
  EXPECT_STREQ(handle_dtc_command(),
               R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":[],"PNDDTC":[],"PRMDTC":[]}})");
  EXPECT_TRUE(ecu.requests().empty());
}

TEST_F(DtcRead, KindsAskedInFixedOrderWhateverTheConfiguredOrder) {
  enable_kinds({"PRMDTC", "PNDDTC"});
  FakeEcu ecu([](int, const std::vector<uint8_t>& request) {
    return request[1] == 0x0A ? EcuAnswer{{0x4A, 0x01, 0xC1, 0x00}}
                              : EcuAnswer{{0x47, 0x02, 0x01, 0x71, 0x01, 0x71}};
  });
  EXPECT_STREQ(handle_dtc_command(),
               R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":[],"PNDDTC":["P0171"],"PRMDTC":["U0100"]}})");
  EXPECT_EQ(services_asked(ecu), (std::vector<uint8_t>{0x07, 0x0A}));
}

// Empty lists would tell the panel "No DTC found": an ECU answering none of
// the requests fails the read instead; one answer, even a refusal, is enough.
TEST_F(DtcRead, SilentEcuFailsTheRead) {
  enable_kinds({"PNDDTC"});  // each silent kind waits out its 10 s
  FakeEcu ecu([](int, const std::vector<uint8_t>&) { return silence(); });
  EXPECT_EQ(handle_dtc_command(), nullptr);
  EXPECT_EQ(services_asked(ecu), (std::vector<uint8_t>{0x07}));
}

TEST_F(DtcRead, OneRefusalIsAnAnswer) {
  enable_kinds({"PNDDTC", "PRMDTC"});
  FakeEcu ecu([](int, const std::vector<uint8_t>& request) {
    return request[1] == 0x0A ? EcuAnswer{{0x7F, 0x0A, 0x11}} : silence();
  });
  EXPECT_STREQ(handle_dtc_command(),
               R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":[],"PNDDTC":[],"PRMDTC":[]}})");
}

TEST_F(DtcRead, MultiFrameAnswerOnTwentyNineBitIdentifiers) {
  g_ecu_list[0].mode = 2;
  enable_kinds({"PNDDTC"});
  FakeEcu ecu([](int mode, const std::vector<uint8_t>&) {
    return mode == 2 ? EcuAnswer{{0x47, 0x05, 0x01, 0x01, 0x01, 0x02, 0x01, 0x03, 0x01, 0x04,
                                  0x01, 0x05}}
                     : silence();
  });
  EXPECT_STREQ(
      handle_dtc_command(),
      R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":[],"PNDDTC":["P0101","P0102","P0103","P0104","P0105"],"PRMDTC":[]}})");
}

}  // namespace
