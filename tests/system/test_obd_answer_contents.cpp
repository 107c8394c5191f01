// What the panel is shown of answers that are cut, odd or too many: never a
// code, value or text the ECU did not send, and never a cut list or a
// refusal without a word.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "obd_rig.h"

namespace {

using namespace obd_rig;
using namespace std::chrono_literals;

class AnswerContents : public ObdScenario {
 protected:
  int requests(const std::string& bytes) { return ecu_.count_lines("request 7DF " + bytes); }
  bool any_reply_holds(const std::string& text) {
    for (const std::string& p : replies())
      if (p.find(text) != std::string::npos) return true;
    return false;
  }
};

// ---- trouble code answers shorter than their count

struct CutAnswer {
  const char* name;
  const char* show_dtc;
  const char* raw_answers;  // the single frame each request gets
  const char* request;      // as the simulator logs it
  const char* not_a_code;   // what the fill would have been read as
};

class CutDtcAnswers : public AnswerContents, public testing::WithParamInterface<CutAnswer> {};

// Asked once more, still cut: "NORES", and no code made of the fill.
TEST_P(CutDtcAnswers, AreNoresNeverFillReadAsACode) {
  const CutAnswer& c = GetParam();
  start_and_settle(config_json(500000, {"ENGRPM"}, c.show_dtc),
                   vehicle_json({{"raw_answers", c.raw_answers}}));
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_count(status(protocol::ST_NORES, 1, 1), 1, 20s));
  EXPECT_GE(requests(c.request), 2);
  EXPECT_FALSE(any_reply_holds(c.not_a_code));
  EXPECT_FALSE(any_reply_holds(R"({"TYP":1,"CMD":1,"DATA")"));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CutDtcAnswers,
    testing::Values(
        CutAnswer{"StoredFillZero", R"({"STRDTC": 1, "PNDDTC": 0, "PRMDTC": 0})",
                  R"({"03": ["05 43 02 01 33 04 00 00"]})", "01 03 ", "P0400"},
        CutAnswer{"StoredFillAA", R"({"STRDTC": 1, "PNDDTC": 0, "PRMDTC": 0})",
                  R"({"03": ["05 43 02 01 33 04 AA AA"]})", "01 03 ", "P04AA"},
        CutAnswer{"PendingCountOnly", R"({"STRDTC": 0, "PNDDTC": 1, "PRMDTC": 0})",
                  R"({"07": ["03 47 01 01 AA AA AA AA"]})", "01 07 ", "P01AA"},
        CutAnswer{"BareSid", R"({"STRDTC": 1, "PNDDTC": 0, "PRMDTC": 0})",
                  R"({"03": ["01 43 00 00 00 00 00 00"]})", "01 03 ", "\"STRDTC\":[]"}),
    [](const testing::TestParamInfo<CutAnswer>& info) { return std::string(info.param.name); });

// ---- a freeze frame value the ECU sent only part of

TEST_F(AnswerContents, ShortFreezeFrameValueIsShownAsNotSent) {
  start_and_settle(config_json(500000, {"ENGRPM"}),
                   vehicle_json({{"freeze_frame", R"({"code": "P0420", "pids": {"05": "7B", "0C": "0C"}})"}}));
  send(protocol::CMD_FREEZE_FRAME);
  ASSERT_TRUE(wait_for_count(
      R"({"TYP":1,"CMD":6,"DATA":{"FRAMES":[{"DTC":"P0420","VALUES":{"COLTMP":83,"ENGRPM":"--"}}]}})",
      1, 15s))
      << (replies().empty() ? "" : replies().back());
}

// ---- live values at the ends of their raw range

TEST_F(AnswerContents, LiveValuesAreWhatTheFormulaGives) {
  start_and_settle(config_json(500000, {"STFT1", "EGRE", "FULRAT", "O2S1"}),
                   vehicle_json({{"unsupported_nrc", ""},
                                 {"pids", R"({"06": "FF", "2D": "FF", "5E": "FF FF", "14": "FF 80"})"}}));
  send(protocol::CMD_LIVE);
  const std::string expected =
      "{\n  \"TYP\": 1,\n  \"CMD\": 2,\n  \"DATA\": {\n"
      "    \"STFT1\": 99.22,\n"
      "    \"EGRE\": 99.22,\n"
      "    \"FULRAT\": 3276.75,\n"
      "    \"O2S1\": 1.28\n"
      "  }\n}";
  ASSERT_TRUE(wait_for_count(expected, 1, 15s)) << (replies().empty() ? "" : replies().back());
  send(protocol::CMD_IDLE);
}

// ---- identification bytes that are not text

TEST_F(AnswerContents, VinAndCalibrationIdBytesThatAreNoTextKeepTheFileValid) {
  // 17 bytes with DEL and FF inside; a calibration ID with 0x80 in it.
  start_and_settle(
      config_json(500000, {"ENGRPM"}),
      vehicle_json({{"vin", ""},
                    {"calibration_id", ""},
                    {"infotypes", R"({"02": "01 57 56 57 5A 5A 5A 31 4A 7F 58 57 30 30 30 30 FF 31",
                                      "04": "01 4A 4D 42 80 33 36 00 00 00 00 00 00 00 00 00 00"})"}}));
  std::string file;
  ASSERT_TRUE(harness::wait_until(
      [&] {
        file = ecu_info_file();
        return file.find("\"VID\":\t\"(not a VIN) ") != std::string::npos;
      },
      harness::scaled(5s)))
      << file;
  for (unsigned char byte : file) ASSERT_LT(byte, 0x80) << "not plain text:\n" << file;
  EXPECT_NE(file.find(R"("VID":	"(not a VIN) WVWZZZ1J\\x7FXW0000\\xFF1",)"), std::string::npos) << file;
  EXPECT_NE(file.find(R"("CID":	"JMB\\x8036",)"), std::string::npos) << file;
}

// ---- more codes than one reply holds

std::string codes_from(int first, int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    char code[8];
    snprintf(code, sizeof code, "P%04X", first + i);
    list += (list.empty() ? "\"" : ", \"") + std::string(code) + "\"";
  }
  return "[" + list + "]";
}

TEST_F(AnswerContents, ReplyThatCannotHoldEveryCodeSaysHowManyItLacks) {
  std::vector<std::string> ecus;
  for (int e = 0; e < 2; ++e) {
    members m = {{"stored_dtcs", codes_from(0x1000 + e * 0x1000, 255)},
                 {"pending_dtcs", codes_from(0x1100 + e * 0x1000, 255)},
                 {"permanent_dtcs", codes_from(0x1200 + e * 0x1000, 255)}};
    if (e == 1) {
      m.push_back({"name", R"("transmission")"});
      m.push_back({"response_id", R"("0x7E9")"});
    }
    ecus.push_back(engine_ecu_json(m));
  }
  start_and_settle(config_json(500000, {"ENGRPM"}), vehicle_of(ecus));
  send(protocol::CMD_READ_DTC);
  ASSERT_TRUE(wait_for_reply(
      [](const std::string& p) { return p.rfind(R"({"TYP":1,"CMD":1,"DATA")", 0) == 0; }, 0, 30s));
  std::string reply;
  for (const std::string& p : replies())
    if (p.rfind(R"({"TYP":1,"CMD":1,"DATA")", 0) == 0) reply = p;
  int shown = 0;
  for (size_t at = reply.find("\"P"); at != std::string::npos; at = reply.find("\"P", at + 1))
    shown += at + 2 < reply.size() && std::isdigit(static_cast<unsigned char>(reply[at + 2]));  // not "PNDDTC"
  const size_t left_out_at = reply.find(R"("LEFT_OUT":)");
  ASSERT_NE(left_out_at, std::string::npos) << reply;
  EXPECT_EQ(shown + std::stoi(reply.substr(left_out_at + 11)), 2 * 3 * 255) << reply;
  for (const char* kind : {R"("STRDTC":["P)", R"("PNDDTC":["P)", R"("PRMDTC":["P)"})
    EXPECT_NE(reply.find(kind), std::string::npos) << "a kind left empty: " << reply;
  EXPECT_LT(reply.size(), 3072u);
}

}  // namespace
