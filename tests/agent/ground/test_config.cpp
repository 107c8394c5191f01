#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "agent/ground/config.h"
#include "tests/agent/messaging/stdout_capture.h"
#include "tests/agent/obd/scratch_dir.h"

namespace {

class ConfigLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    g_can_padding = 0;
    g_can_bitrate = 0;
    g_live_sensor_count = 0;
    g_dtc_count = 0;
  }
  int load(const std::string& text) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    return parse_config_json(path_.c_str());
  }

  std::vector<std::string> live_names() const {
    return {g_live_sensor_names, g_live_sensor_names + g_live_sensor_count};
  }
  std::vector<std::string> dtc_names() const {
    return {g_dtc_names, g_dtc_names + g_dtc_count};
  }

  ScratchDir dir_;
  std::string path_ = dir_.file("config.json");
};

const char kGoodFile[] = R"({
  "can_port": {"padding": 170, "BR": 500000, "Can_Type": "CAN", "Engine_type": "Maruti"},
  "live_page": {"sensors": [
      {"name": "ENGRPM", "fname": "Engine RPM", "unit": "rpm", "show": 1},
      {"name": "SPD", "fname": "Speed", "unit": "km/h", "show": 0},
      {"name": "COLTMP", "fname": "Coolant", "unit": "degC", "show": 1}],
    "sensor_count": 3},
  "show_dtc": {"STRDTC": 1, "PNDDTC": 1, "PRMDTC": 0}
})";

TEST_F(ConfigLoad, GoodFileGivesEveryValue) {
  ASSERT_EQ(load(kGoodFile), 1);
  EXPECT_EQ(g_can_padding, 170);
  EXPECT_EQ(g_can_bitrate, 500000);
  EXPECT_EQ(live_names(), (std::vector<std::string>{"ENGRPM", "COLTMP"}));
  EXPECT_EQ(dtc_names(), (std::vector<std::string>{"STRDTC", "PNDDTC"}));
}

TEST_F(ConfigLoad, BrokenFilesFailAndKeepPreviousValues) {
  const char* broken[] = {"", "{", "not json", "{\"can_port\": {\"BR\": 250000}"};
  for (const char* text : broken) {
    ASSERT_EQ(load(kGoodFile), 1);
    EXPECT_EQ(load(text), 0) << '"' << text << '"';
    EXPECT_EQ(g_can_bitrate, 500000) << text;
    EXPECT_EQ(live_names(), (std::vector<std::string>{"ENGRPM", "COLTMP"})) << text;
    EXPECT_EQ(dtc_names(), (std::vector<std::string>{"STRDTC", "PNDDTC"})) << text;
  }
}

TEST_F(ConfigLoad, MissingFileFails) {
  EXPECT_EQ(parse_config_json(dir_.file("absent.json").c_str()), 0);
  EXPECT_EQ(parse_config_json(nullptr), 0);
}

TEST_F(ConfigLoad, DirectoryIsNotAFile) {
  ASSERT_EQ(load(kGoodFile), 1);
  EXPECT_EQ(parse_config_json(dir_.path().c_str()), 0);
  EXPECT_EQ(g_can_bitrate, 500000);
}

TEST_F(ConfigLoad, EmptyObjectEmptiesListsAndKeepsNumbers) {
  ASSERT_EQ(load(kGoodFile), 1);
  ASSERT_EQ(load("{}"), 1);
  EXPECT_EQ(g_live_sensor_count, 0);
  EXPECT_EQ(g_dtc_count, 0);
  EXPECT_EQ(g_can_padding, 170);
  EXPECT_EQ(g_can_bitrate, 500000);
}

TEST_F(ConfigLoad, FirstLoadOfEmptyObjectLeavesBitrateZero) {
  ASSERT_EQ(load("{}"), 1);
  EXPECT_EQ(g_can_bitrate, 0);
}

TEST_F(ConfigLoad, WrongTypesAreSkipped) {
  ASSERT_EQ(load(kGoodFile), 1);
  ASSERT_EQ(load(R"({"can_port": {"padding": "0xAA", "BR": [500000]},
                     "live_page": {"sensors": {"name": "ENGRPM", "show": 1}},
                     "show_dtc": [1, 1, 1]})"),
            1);
  EXPECT_EQ(g_can_padding, 170);
  EXPECT_EQ(g_can_bitrate, 500000);
  EXPECT_EQ(g_live_sensor_count, 0);
  EXPECT_EQ(g_dtc_count, 0);

  ASSERT_EQ(load(R"({"can_port": 5, "live_page": [], "show_dtc": "STRDTC"})"), 1);
  EXPECT_EQ(g_can_bitrate, 500000);
}

TEST_F(ConfigLoad, ShowCountsWhenItsIntegerValueIsOne) {
  ASSERT_EQ(load(R"({"live_page": {"sensors": [
      {"name": "A", "show": 1.5}, {"name": "B", "show": "1"}, {"name": "C", "show": 0.99},
      {"name": "D", "show": 2}, {"name": "E", "show": true}, {"name": "F"},
      {"name": 7, "show": 1}, {"show": 1}, "G", {"name": "H", "show": 1.0},
      {"name": "I", "show": 1}]}})"),
            1);
  EXPECT_EQ(live_names(), (std::vector<std::string>{"A", "H", "I"}));
}

TEST_F(ConfigLoad, LongNameIsCutTo63Bytes) {
  std::string name(70, 'N');
  name[62] = 'x';
  ASSERT_EQ(load(R"({"live_page": {"sensors": [{"name": ")" + name + R"(", "show": 1}]}})"), 1);
  ASSERT_EQ(g_live_sensor_count, 1);
  EXPECT_EQ(std::string(g_live_sensor_names[0]), name.substr(0, 63));
}

TEST_F(ConfigLoad, PaddingIsKeptWhenAReloadLacksIt) {
  ASSERT_EQ(load(R"({"can_port": {"padding": 170, "BR": 250000}})"), 1);
  ASSERT_EQ(load(R"({"can_port": {"BR": 500000}})"), 1);
  EXPECT_EQ(g_can_padding, 170);
  EXPECT_EQ(g_can_bitrate, 500000);
}

TEST_F(ConfigLoad, DtcKindsFollowFileOrder) {
  ASSERT_EQ(load(R"({"show_dtc": {"PRMDTC": 1, "STRDTC": 0, "PNDDTC": 1}})"), 1);
  EXPECT_EQ(dtc_names(), (std::vector<std::string>{"PRMDTC", "PNDDTC"}));
}

TEST_F(ConfigLoad, AtMostThreeDtcKinds) {
  ASSERT_EQ(load(R"({"show_dtc": {"W": 1, "X": 1, "Y": 0, "Z": 1, "V": 1}})"), 1);
  EXPECT_EQ(dtc_names(), (std::vector<std::string>{"W", "X", "Z"}));
}

TEST_F(ConfigLoad, AtMost87LiveSensors) {
  std::string sensors;
  for (int i = 0; i < 100; ++i) {
    if (i) sensors += ",";
    sensors += R"({"name": "S)" + std::to_string(i) + R"(", "show": 1})";
  }
  ASSERT_EQ(load(R"({"live_page": {"sensors": [)" + sensors + "]}}"), 1);
  ASSERT_EQ(g_live_sensor_count, 87);
  EXPECT_STREQ(g_live_sensor_names[0], "S0");
  EXPECT_STREQ(g_live_sensor_names[86], "S86");
}

TEST_F(ConfigLoad, IntegersTruncateTowardZeroAndSaturate) {
  struct number_case {
    const char* json;
    int32_t expected;
  };
  const number_case cases[] = {{"500000.9", 500000}, {"-2.7", -2},         {"1e12", INT32_MAX},
                               {"-1e12", INT32_MIN}, {"2147483647", INT32_MAX},
                               {"-2147483648", INT32_MIN}, {"0.5", 0}};
  for (const number_case& c : cases) {
    ASSERT_EQ(load(std::string(R"({"can_port": {"BR": )") + c.json + "}}"), 1) << c.json;
    EXPECT_EQ(g_can_bitrate, c.expected) << c.json;
  }
}

TEST_F(ConfigLoad, KeysIgnoreLetterCase) {
  ASSERT_EQ(load(R"({"CAN_PORT": {"br": 125000}})"), 1);
  EXPECT_EQ(g_can_bitrate, 125000);
}

// Where a file that is no JSON stops the parse, for whoever mends it by hand.
struct ParsePositionCase {
  const char* name;
  const char* text;
  int line;
  int column;
};

class ConfigParsePosition : public ConfigLoad,
                            public testing::WithParamInterface<ParsePositionCase> {};

TEST_P(ConfigParsePosition, IsLogged) {
  const ParsePositionCase& c = GetParam();
  stdout_capture out;
  int result = load(c.text);
  std::string printed = out.finish();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(printed, "Error: JSON parse failed\nOBD2_ERROR : " + path_ +
                         ": JSON parse failed at line " + std::to_string(c.line) + ", column " +
                         std::to_string(c.column) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConfigParsePosition,
    testing::Values(ParsePositionCase{"Empty", "", 1, 1},
                    ParsePositionCase{"OpeningBraceOnly", "{", 1, 2},
                    ParsePositionCase{"CutOff", "{\"can_port\": {", 1, 15},
                    ParsePositionCase{"TypoOnLineThree",
                                      "{\n  \"can_port\": {\n    \"BR\": 5000x0\n  }\n}", 3, 15},
                    ParsePositionCase{"MissingComma", "{\"a\": 1\n \"b\": 2}", 2, 2}),
    [](const testing::TestParamInfo<ParsePositionCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
