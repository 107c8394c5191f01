/*
 * Checks the JSON file that records what an ECU answered: its exact text, when it is rewritten,
 * and how a saved copy compares with the current ECU. Tests fill the agent's global tables, call
 * the reset or the save, and compare the file byte for byte with the text built by ecu_info_text.
 * The path and the tables are global and outlive a test, so each test sets the path first. The
 * parameterised comparison cases start from a hand-written file instead and look at the 0 or 1
 * returned.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "agent/ground/config.h"
#include "agent/obd/ecu_info_file.h"
#include "agent/obd/vehicle_info.h"
#include "common/short_keys.h"
#include "scratch_dir.h"

namespace {

// Replaces the whole table: the count returns to 0 first, so records of an earlier call no longer
// count. The InfoTypes that reach the file are 0x02 for VID, 0x04 for CID, 0x06 for CVN and 0x0A
// for ECUNM.
void set_records(std::initializer_list<std::pair<uint8_t, const char*>> records) {
  g_vehicle_info_count = 0;
  for (const auto& [info_type, text] : records) {
    vehicle_info_record& r = g_vehicle_info[g_vehicle_info_count++];
    r.info_type = info_type;
    snprintf(r.text, sizeof r.text, "%s", text);
  }
}

// Put together by hand, without a JSON library, so that tabs, member order and line ends are
// checked too. BR has no quotes because it is a number. flags needs pid_keys::COUNT entries, and
// the text ends without a newline.
std::string ecu_info_text(const char* vid, const char* cid, const char* cvn, const char* ecunm,
                          const char* proto, const char* br, const int* flags) {
  std::string text = "{\n\t\"ECU_INFO\":\t{\n";
  text += std::string("\t\t\"VID\":\t\"") + vid + "\",\n";
  text += std::string("\t\t\"CID\":\t\"") + cid + "\",\n";
  text += std::string("\t\t\"CVN\":\t\"") + cvn + "\",\n";
  text += std::string("\t\t\"ECUNM\":\t\"") + ecunm + "\",\n";
  text += std::string("\t\t\"PROTO\":\t\"") + proto + "\",\n";
  text += std::string("\t\t\"BR\":\t") + br + "\n\t},\n\t\"LIVE_PIDS\":\t{\n";
  for (int i = 0; i < pid_keys::COUNT; ++i)
    text += std::string("\t\t\"") + pid_keys::KEYS[i] + "\":\t" + std::to_string(flags[i]) +
            (i + 1 < pid_keys::COUNT ? ",\n" : "\n");
  return text + "\t}\n}";
}

class EcuInfoFile : public testing::Test {
 protected:
  // Leftovers of an earlier test would show up in the next file. g_pid_availability is not cleared
  // here, so a test that checks the flags after a plain save has to set them itself.
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(set_ecu_info_path(file.c_str()), 1);
    g_vehicle_info_count = 0;
    g_other_ecu_count = 0;
    g_can_protocol[0] = '\0';
    g_can_bitrate = 0;
  }
  void TearDown() override { set_ecu_info_path(""); }

  ScratchDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string file = dir.file("ecu_info.json");
};

TEST_F(EcuInfoFile, ResetBeforeAnyVehicle) {
  ASSERT_EQ(reset_supported_pid(), 1);
  int flags[pid_keys::COUNT] = {1, 1, 1, 1, 1};
  EXPECT_EQ(ScratchDir::read(file), ecu_info_text("N/A", "N/A", "N/A", "N/A", "UNKNOWN", "0", flags));
  for (int i = pid_keys::COUNT; i < PID_AVAILABILITY_SIZE; ++i) EXPECT_EQ(g_pid_availability[i], 0);
}

TEST_F(EcuInfoFile, FullScanOfAnElevenBitEcu) {
  set_records({{0x02, "WVWZZZ1JZXW000001"}, {0x04, "CAL-1234"}, {0x06, "01A1B2C3D4"},
               {0x0A, "ECM-EngineCtl"}});
  // Supplies the PROTO text: SetUp emptied g_can_protocol, and the save below is expected to write
  // the 11-bit name.
  build_vehicle_info_json(1);
  g_can_bitrate = 500000;
  int flags[pid_keys::COUNT] = {};
  for (int i : {0, 1, 4, 5, 55}) flags[i] = 1;
  for (int i = 0; i < PID_AVAILABILITY_SIZE; ++i)
    g_pid_availability[i] = i < pid_keys::COUNT ? flags[i] : 1;  // entries past 56 never reach the file
  ASSERT_EQ(save_ecu_info_json(), 1);
  EXPECT_EQ(ScratchDir::read(file),
            ecu_info_text("WVWZZZ1JZXW000001", "CAL-1234", "01A1B2C3D4", "ECM-EngineCtl",
                          "ISO15765-4 (11-bit)", "500000", flags));
}

TEST_F(EcuInfoFile, ResetKeepsTheLastIdentification) {
  // 0x0C has no member in the file, and a record with empty text counts as unanswered, so CID
  // becomes N/A just like the missing ECUNM.
  set_records({{0x02, "VIN-A"}, {0x06, "01FF"}, {0x0C, "ignored"}, {0x04, ""}});
  g_can_bitrate = 250000;
  ASSERT_EQ(reset_supported_pid(), 1);
  int flags[pid_keys::COUNT] = {1, 1, 1, 1, 1};
  EXPECT_EQ(ScratchDir::read(file),
            ecu_info_text("VIN-A", "N/A", "01FF", "N/A", "UNKNOWN", "250000", flags));
}

// The file is replaced whole: no temporary file stays behind, the panel can
// read it, and a folder that cannot take it leaves the old file in place.
// The primary's members as they always were, then one object per other
// ECU, "N/A" for what it did not answer; none without other ECUs.
TEST_F(EcuInfoFile, OtherEcusFollowThePrimary) {
  set_records({{0x02, "WVWZZZ1JZXW000001"}});
  g_other_ecu_count = 1;
  other_ecu_info& gearbox = g_other_ecu_info[0];
  gearbox.response_id = 0x7E9;
  gearbox.record_count = 2;
  gearbox.records[0] = {0x04, "TCM*2047"};
  gearbox.records[1] = {0x0A, "TCM-TransmissionCtl"};
  int flags[pid_keys::COUNT] = {};
  for (int i = 0; i < pid_keys::COUNT; ++i) g_pid_availability[i] = flags[i];
  ASSERT_EQ(save_ecu_info_json(), 1);
  // With g_can_protocol empty a plain save writes N/A for PROTO, whereas the reset writes UNKNOWN.
  std::string primary = ecu_info_text("WVWZZZ1JZXW000001", "N/A", "N/A", "N/A", "N/A", "0", flags);
  // The text ends in a newline and a brace, so size() - 2 is the place right after the brace
  // closing LIVE_PIDS. The inserted member brings the comma that must now follow that brace.
  primary.insert(primary.size() - 2,
                 ",\n\t\"OTHER_ECUS\":\t[{\n\t\t\t\"ID\":\t\"0x7E9\",\n\t\t\t\"VID\":\t\"N/A\",\n"
                 "\t\t\t\"CID\":\t\"TCM*2047\",\n\t\t\t\"CVN\":\t\"N/A\",\n"
                 "\t\t\t\"ECUNM\":\t\"TCM-TransmissionCtl\"\n\t\t}]");
  EXPECT_EQ(ScratchDir::read(file), primary);
  // The record stays in g_other_ecu_info; the count decides whether the member is written.
  g_other_ecu_count = 0;
  ASSERT_EQ(save_ecu_info_json(), 1);
  EXPECT_EQ(ScratchDir::read(file),
            ecu_info_text("WVWZZZ1JZXW000001", "N/A", "N/A", "N/A", "N/A", "0", flags));
}

TEST_F(EcuInfoFile, ReplacedWholeAndReadable) {
  ScratchDir::write(file, "old");
  ASSERT_EQ(save_ecu_info_json(), 1);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_NE(ScratchDir::read(file), "old");
}

// The same text is not written again (the reset runs about once a second
// while no ECU answers); a different text is. Each write renames a new file
// into place, so the inode tells whether one happened.
TEST_F(EcuInfoFile, SameTextIsNotWrittenAgain) {
  // Gives 0 when there is no file. The check against 0 below keeps two failed stat calls from
  // passing as an unchanged file.
  auto inode = [this] {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  ASSERT_EQ(reset_supported_pid(), 1);
  const std::string first = ScratchDir::read(file);
  ino_t written = inode();
  ASSERT_NE(written, 0u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(reset_supported_pid(), 1);
  EXPECT_EQ(inode(), written);
  EXPECT_EQ(ScratchDir::read(file), first);

  // BR is part of the text, so a new bit rate is enough to cause a write. The new file exists
  // beside the old one until the rename, so it cannot have the same inode number.
  g_can_bitrate = 250000;
  ASSERT_EQ(reset_supported_pid(), 1);
  EXPECT_NE(inode(), written);
  EXPECT_NE(ScratchDir::read(file), first);
}

// A file that only begins with the text, or was cut short, is rewritten.
TEST_F(EcuInfoFile, LongerOrShorterFileIsRewritten) {
  ASSERT_EQ(reset_supported_pid(), 1);
  const std::string text = ScratchDir::read(file);
  // One character too many, one too few, and none. Comparing just the first text.size() bytes
  // would miss the first case.
  for (const std::string& other : {text + "\n", text.substr(0, text.size() - 1), std::string()}) {
    ScratchDir::write(file, other);
    ASSERT_EQ(reset_supported_pid(), 1);
    EXPECT_EQ(ScratchDir::read(file), text);
  }
}

// The parent folder is never created. The result is still 1, so a caller cannot learn from it that
// nothing was written.
TEST_F(EcuInfoFile, MissingFolderStillSucceedsAndWritesNothing) {
  std::string elsewhere = dir.file("missing/ecu_info.json");
  ASSERT_EQ(set_ecu_info_path(elsewhere.c_str()), 1);
  EXPECT_EQ(save_ecu_info_json(), 1);
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

struct CompareCase {
  const char* name;
  const char* saved;  // nullptr: no file
  int expected;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class CompareWithSaved : public testing::TestWithParam<CompareCase> {
 protected:
  void SetUp() override { ASSERT_EQ(set_ecu_info_path(file.c_str()), 1); }
  void TearDown() override { set_ecu_info_path(""); }
  ScratchDir dir;
  std::string file = dir.file("ecu_info.json");
};

TEST_P(CompareWithSaved, MatchesOnVinCalibrationIdAndCvn) {
  const CompareCase& c = GetParam();
  // A null pointer leaves no file at all, a different case from the file of length zero.
  if (c.saved != nullptr) ScratchDir::write(file, c.saved);
  set_records({{0x02, "VIN-A"}, {0x04, "CAL-1"}, {0x06, "01ABCD"}, {0x0A, "ECU-1"}});
  EXPECT_EQ(compare_vehicle_info_with_saved(), c.expected);
}

// In both matching cases ECUNM differs from the current ECU, so it takes no part in the
// comparison. The other cases each spoil one thing. The lambda makes the case name part of the
// test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    SavedFiles, CompareWithSaved,
    testing::Values(
        CompareCase{"SameEcu",
                    R"({"ECU_INFO":{"VID":"VIN-A","CID":"CAL-1","CVN":"01ABCD","ECUNM":"other"}})", 1},
        CompareCase{"OnlyNameProtocolAndPidsDiffer",
                    R"({"ECU_INFO":{"VID":"VIN-A","CID":"CAL-1","CVN":"01ABCD","ECUNM":"X","PROTO":"UNKNOWN","BR":1},"LIVE_PIDS":{}})",
                    1},
        CompareCase{"OtherVin", R"({"ECU_INFO":{"VID":"VIN-B","CID":"CAL-1","CVN":"01ABCD"}})", 0},
        CompareCase{"CvnLetterCase", R"({"ECU_INFO":{"VID":"VIN-A","CID":"CAL-1","CVN":"01abcd"}})", 0},
        CompareCase{"CidMissing", R"({"ECU_INFO":{"VID":"VIN-A","CVN":"01ABCD"}})", 0},
        CompareCase{"VidNotAText", R"({"ECU_INFO":{"VID":7,"CID":"CAL-1","CVN":"01ABCD"}})", 0},
        CompareCase{"NoEcuInfo", R"({"LIVE_PIDS":{}})", 0},
        CompareCase{"NotJson", "{\"ECU_INFO\":", 0},
        CompareCase{"EmptyFile", "", 0},
        CompareCase{"NoFile", nullptr, 0}),
    [](const testing::TestParamInfo<CompareCase>& info) { return std::string(info.param.name); });

// Two sides without an answer must not pass for the same ECU: the reset writes N/A for VID, CID
// and CVN, and the comparison still gives 0.
TEST(CompareWithSavedUnanswered, NotAvailableNeverMatches) {
  ScratchDir dir;
  std::string file = dir.file("ecu_info.json");
  ASSERT_EQ(set_ecu_info_path(file.c_str()), 1);
  g_vehicle_info_count = 0;  // an ECU that answered no InfoType
  ASSERT_EQ(reset_supported_pid(), 1);
  EXPECT_EQ(compare_vehicle_info_with_saved(), 0);
  ScratchDir::write(file, R"({"ECU_INFO":{"VID":"","CID":"","CVN":""}})");
  EXPECT_EQ(compare_vehicle_info_with_saved(), 0);
  set_ecu_info_path("");
}

TEST(CompareWithSavedRoundTrip, SavedFileOfTheSameEcuMatches) {
  ScratchDir dir;
  std::string file = dir.file("ecu_info.json");
  ASSERT_EQ(set_ecu_info_path(file.c_str()), 1);
  set_records({{0x02, "VIN-A"}, {0x04, "CAL-1"}, {0x06, "01ABCD"}});
  ASSERT_EQ(save_ecu_info_json(), 1);
  EXPECT_EQ(compare_vehicle_info_with_saved(), 1);
  // The file still holds 01ABCD while the table has no CVN: a match needs all three values.
  set_records({{0x02, "VIN-A"}, {0x04, "CAL-1"}});  // CVN no longer answered
  EXPECT_EQ(compare_vehicle_info_with_saved(), 0);
  set_ecu_info_path("");
}

}  // namespace
