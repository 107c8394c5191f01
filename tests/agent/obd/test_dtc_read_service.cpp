#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "agent/ground/config.h"
#include "agent/ground/ecu_list.h"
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
    g_ecu_list[0] = {1, 0x7E8};
  }
  void TearDown() override { g_ecu_count = 0; }
};

// Every stored code, pending or not.
TEST_F(DtcRead, StoredCodesWholeAndRefusedPermanent) {
  enable_kinds({"STRDTC", "PNDDTC", "PRMDTC"});
  FakeEcu ecu(example_vehicle);
  EXPECT_STREQ(handle_dtc_command(),
               R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0133","P0420"],"PNDDTC":["P0420"],"PRMDTC":[]}})");
  EXPECT_EQ(services_asked(ecu), (std::vector<uint8_t>{0x03, 0x07, 0x0A}));
}

TEST_F(DtcRead, OnlyStoredEnabledShowsTheStoredCodes) {
  enable_kinds({"STRDTC"});
  FakeEcu ecu(example_vehicle);
  EXPECT_STREQ(handle_dtc_command(),
               R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0133","P0420"],"PNDDTC":[],"PRMDTC":[]}})");
  EXPECT_EQ(services_asked(ecu), (std::vector<uint8_t>{0x03}));
}

// Engine and gearbox answer one request each: both ECUs' codes in each
// list, a code both report once, and each kind asked only once.
TEST_F(DtcRead, CodesOfEveryListedEcuEachOnce) {
  g_ecu_count = 2;
  g_ecu_list[1] = {1, 0x7E9};
  enable_kinds({"STRDTC", "PNDDTC"});
  FakeEcu ecu(FakeEcu::Responders([](int, const std::vector<uint8_t>& request) {
    EcuAnswer engine = request[1] == 0x03 ? EcuAnswer{{0x43, 0x02, 0x01, 0x33, 0x04, 0x20}}
                                          : EcuAnswer{{0x47, 0x00}};
    EcuAnswer gearbox = request[1] == 0x03 ? EcuAnswer{{0x43, 0x03, 0x07, 0x00, 0x04, 0x20, 0x41, 0x23}}
                                           : EcuAnswer{{0x47, 0x01, 0x07, 0x00}};
    gearbox.from = 0x7E9;
    gearbox.delay = std::chrono::milliseconds(5);
    return std::vector<EcuAnswer>{engine, gearbox};
  }));
  EXPECT_STREQ(handle_dtc_command(),
               R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0133","P0420","P0700","C0123"],"PNDDTC":["P0700"],"PRMDTC":[]}})");
  EXPECT_EQ(services_asked(ecu), (std::vector<uint8_t>{0x03, 0x07}));
}

// A listed ECU silent while the other answered is asked once more: late
// the first time, its codes still come; silent again, it is taken to lack
// the service and the other's codes are the reply.
TEST_F(DtcRead, SilentListedEcuAskedOnceMore) {
  g_ecu_count = 2;
  g_ecu_list[1] = {1, 0x7E9};
  enable_kinds({"STRDTC"});
  for (bool answers_second_time : {true, false}) {
    SCOPED_TRACE(answers_second_time);
    int asked = 0;
    FakeEcu ecu(FakeEcu::Responders([&](int, const std::vector<uint8_t>&) {
      EcuAnswer gearbox{{0x43, 0x01, 0x07, 0x30}};
      gearbox.from = 0x7E9;
      gearbox.silent = asked++ == 0 || !answers_second_time;
      return std::vector<EcuAnswer>{EcuAnswer{{0x43, 0x01, 0x01, 0x33}}, gearbox};
    }));
    EXPECT_STREQ(handle_dtc_command(), answers_second_time
                                           ? R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0133","P0730"],"PNDDTC":[],"PRMDTC":[]}})"
                                           : R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0133"],"PNDDTC":[],"PRMDTC":[]}})");
    EXPECT_EQ(ecu.requests().size(), 2u);
  }
}

// A broken answer is asked for once more; broken again, the read fails
// rather than show a list that looks complete.
TEST_F(DtcRead, BrokenAnswerAskedOnceMore) {
  enable_kinds({"STRDTC"});
  const std::vector<uint8_t> eight = {0x43, 0x08, 0x01, 0x01, 0x01, 0x02, 0x01, 0x03, 0x01, 0x04,
                                      0x01, 0x05, 0x01, 0x06, 0x01, 0x07, 0x01, 0x08};
  for (int broken_answers : {1, 2}) {
    SCOPED_TRACE(broken_answers);
    int asked = 0;
    FakeEcu ecu([&](int, const std::vector<uint8_t>&) {
      EcuAnswer a{eight};
      a.broken = asked++ < broken_answers;
      return a;
    });
    char* reply = handle_dtc_command();
    if (broken_answers == 1) {
      ASSERT_NE(reply, nullptr);
      EXPECT_STREQ(reply,
                   R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0101","P0102","P0103","P0104","P0105","P0106","P0107","P0108"],"PNDDTC":[],"PRMDTC":[]}})");
    } else {
      EXPECT_EQ(reply, nullptr);
    }
    EXPECT_EQ(ecu.requests().size(), 2u);
  }
}

// A single frame shorter than its count: its fill is no code, whatever the
// fill; asked once more and still cut, the read fails.
TEST_F(DtcRead, CutSingleFrameAnswerFailsTheRead) {
  struct Case {
    const char* kind;
    std::vector<uint8_t> payload;
    int fill;
  };
  const Case cases[] = {
      {"STRDTC", {0x43, 0x02, 0x01, 0x33, 0x04}, 0x00},
      {"STRDTC", {0x43, 0x02, 0x01, 0x33, 0x04}, 0xAA},
      {"PNDDTC", {0x47, 0x01, 0x01}, 0xAA},
      {"STRDTC", {0x43}, 0x00},  // no count byte at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " fill " + std::to_string(c.fill));
    enable_kinds({c.kind});
    FakeEcu ecu([&](int, const std::vector<uint8_t>&) {
      EcuAnswer a{c.payload};
      a.fill = c.fill;
      return a;
    });
    EXPECT_EQ(handle_dtc_command(), nullptr);
    EXPECT_EQ(ecu.requests().size(), 2u);
  }
}

// Cut once, whole the second time: the whole answer's codes, fill left out.
TEST_F(DtcRead, CutAnswerAskedOnceMoreGivesTheWholeOne) {
  enable_kinds({"STRDTC"});
  int asked = 0;
  FakeEcu ecu([&](int, const std::vector<uint8_t>&) {
    EcuAnswer a{asked++ == 0 ? std::vector<uint8_t>{0x43, 0x02, 0x01, 0x33, 0x04}
                             : std::vector<uint8_t>{0x43, 0x02, 0x01, 0x33, 0x04, 0x20}};
    a.fill = 0xAA;
    return a;
  });
  EXPECT_STREQ(handle_dtc_command(),
               R"({"TYP":1,"CMD":1,"DATA":{"STRDTC":["P0133","P0420"],"PNDDTC":[],"PRMDTC":[]}})");
  EXPECT_EQ(asked, 2);
}

// Two ECUs with 255 codes of each kind, all different: far more than one
// reply holds. The reply says how many it lacks, and each kind keeps a share.
TEST_F(DtcRead, ReplyThatDoesNotFitSaysHowManyCodesItLacks) {
  g_ecu_count = 2;
  g_ecu_list[1] = {1, 0x7E9};
  enable_kinds({"STRDTC", "PNDDTC", "PRMDTC"});
  FakeEcu ecu(FakeEcu::Responders([](int, const std::vector<uint8_t>& request) {
    std::vector<EcuAnswer> answers;
    for (int e = 0; e < 2; ++e) {
      const int kind = request[1] == 0x03 ? 0 : (request[1] == 0x07 ? 1 : 2);
      std::vector<uint8_t> payload = {static_cast<uint8_t>(request[1] + 0x40), 0xFF};
      for (int i = 0; i < 255; ++i) {
        payload.push_back(static_cast<uint8_t>(0x10 + kind * 2 + e));
        payload.push_back(static_cast<uint8_t>(i));
      }
      EcuAnswer a{payload};
      a.from = 0x7E8 + e;
      answers.push_back(a);
    }
    return answers;
  }));
  const char* reply = handle_dtc_command();
  ASSERT_NE(reply, nullptr);
  EXPECT_LE(strlen(reply), DTC_REPLY_SIZE - 1);
  cJSON* root = cJSON_Parse(reply);
  ASSERT_NE(root, nullptr) << reply;
  const cJSON* data = cJSON_GetObjectItem(root, "DATA");
  int shown = 0;
  for (const char* kind : {"STRDTC", "PNDDTC", "PRMDTC"}) {
    const int size = cJSON_GetArraySize(cJSON_GetObjectItem(data, kind));
    EXPECT_GT(size, 100) << kind;
    shown += size;
  }
  const cJSON* left_out = cJSON_GetObjectItem(data, "LEFT_OUT");
  ASSERT_TRUE(cJSON_IsNumber(left_out)) << reply;
  EXPECT_EQ(shown + left_out->valueint, 2 * 3 * 255);
  EXPECT_GT(left_out->valueint, 1000);
  cJSON_Delete(root);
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
  enable_kinds({"PNDDTC"});  // each silent kind waits out its 1 s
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
  g_ecu_list[0] = {2, 0x18DAF110};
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
