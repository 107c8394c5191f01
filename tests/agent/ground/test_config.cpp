/*
 * Writes small JSON texts to a scratch file, runs the config loaders on it, and checks the return
 * code, the loaded globals, the printed lines and the files left behind. The first tests use
 * parse_config_json, which takes what has the right type and skips the rest. The later ones use
 * load_config_json, which also gets a factory file and reports how many members it mended. The
 * globals outlive a single load, so the fixture resets them before each test, while several tests
 * load twice on purpose to see what a second file changes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cjson/cJSON.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "agent/ground/config.h"
#include "tests/agent/messaging/stdout_capture.h"
#include "tests/agent/obd/scratch_dir.h"

namespace {

class ConfigLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // A load leaves a number alone when the file lacks it, so without this reset a value from an
    // earlier test would show through. For the lists the counts are enough, since names past the
    // count are not looked at.
    g_can_padding = 0;
    g_can_bitrate = 0;
    g_live_sensor_count = 0;
    g_dtc_count = 0;
  }
  int load(const std::string& text) {
    // The stream is a temporary that is closed at the end of this statement, so the text is on
    // disk before the parser opens the file. Truncating matters when a test loads a shorter text
    // after a longer one.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    return parse_config_json(path_.c_str());
  }

  std::vector<std::string> live_names() const {
    // Copies the first g_live_sensor_count names into strings. Each is read up to its terminator,
    // so this relies on the loader ending even a cut name with a zero byte.
    return {g_live_sensor_names, g_live_sensor_names + g_live_sensor_count};
  }
  std::vector<std::string> dtc_names() const {
    return {g_dtc_names, g_dtc_names + g_dtc_count};
  }

  ScratchDir dir_;
  // Must stay below dir_: members are initialised in the order they are declared, and this one
  // calls dir_.
  std::string path_ = dir_.file("config.json");
};

// One sensor and one DTC kind are switched off, so the expected lists are shorter than those in
// the file, and both numbers differ from the zeros of SetUp.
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
  // Of the three entries, show is 1, 0, 1, so two names remain and close up without a gap,
  // although sensor_count says 3.
  EXPECT_EQ(live_names(), (std::vector<std::string>{"ENGRPM", "COLTMP"}));
  EXPECT_EQ(dtc_names(), (std::vector<std::string>{"STRDTC", "PNDDTC"}));
}

TEST_F(ConfigLoad, BrokenFilesFailAndKeepPreviousValues) {
  // The last text holds a complete BR of 250000 and lacks only the outer closing brace. The bit
  // rate must still be 500000 afterwards, so nothing may be stored before the whole text has
  // parsed.
  const char* broken[] = {"", "{", "not json", "{\"can_port\": {\"BR\": 250000}"};
  for (const char* text : broken) {
    // Loaded anew in each round, so that damage done by one broken text is not blamed on the next.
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
  // On Linux a directory can be opened for reading and fails only when it is read, so a check of
  // the open alone would not catch this.
  EXPECT_EQ(parse_config_json(dir_.path().c_str()), 0);
  EXPECT_EQ(g_can_bitrate, 500000);
}

// Lists are rebuilt by each successful load, while a number is overwritten only when the file
// gives a usable one. An empty object therefore clears the first kind and leaves the second.
TEST_F(ConfigLoad, EmptyObjectEmptiesListsAndKeepsNumbers) {
  ASSERT_EQ(load(kGoodFile), 1);
  ASSERT_EQ(load("{}"), 1);
  EXPECT_EQ(g_live_sensor_count, 0);
  EXPECT_EQ(g_dtc_count, 0);
  EXPECT_EQ(g_can_padding, 170);
  EXPECT_EQ(g_can_bitrate, 500000);
}

// This loader has no default bit rate of its own: the zero from SetUp stays, and the load still
// counts as a success.
TEST_F(ConfigLoad, FirstLoadOfEmptyObjectLeavesBitrateZero) {
  ASSERT_EQ(load("{}"), 1);
  EXPECT_EQ(g_can_bitrate, 0);
}

TEST_F(ConfigLoad, WrongTypesAreSkipped) {
  ASSERT_EQ(load(kGoodFile), 1);
  // Valid JSON returns 1 whatever its members look like. The two numbers keep their earlier
  // values, and the two lists end up empty because neither container has the expected type.
  ASSERT_EQ(load(R"({"can_port": {"padding": "0xAA", "BR": [500000]},
                     "live_page": {"sensors": {"name": "ENGRPM", "show": 1}},
                     "show_dtc": [1, 1, 1]})"),
            1);
  EXPECT_EQ(g_can_padding, 170);
  EXPECT_EQ(g_can_bitrate, 500000);
  EXPECT_EQ(g_live_sensor_count, 0);
  EXPECT_EQ(g_dtc_count, 0);

  // Here the groups themselves have the wrong type, so looking up a member inside them must be
  // harmless too.
  ASSERT_EQ(load(R"({"can_port": 5, "live_page": [], "show_dtc": "STRDTC"})"), 1);
  EXPECT_EQ(g_can_bitrate, 500000);
}

TEST_F(ConfigLoad, ShowCountsWhenItsIntegerValueIsOne) {
  // The value is cut to an integer and compared with 1: 1.5 gives 1 and counts, 0.99 gives 0 and 2
  // stays 2, so neither does. Text and true are not numbers. An entry also needs a name that is
  // text, which drops the 7 and the nameless one, and the bare "G" is no object.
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
  // Index 62 is the last of the 63 bytes kept. With the marker there, a cut one byte too early
  // loses the x and is noticed, which a name of equal letters would show by length alone.
  name[62] = 'x';
  ASSERT_EQ(load(R"({"live_page": {"sensors": [{"name": ")" + name + R"(", "show": 1}]}})"), 1);
  ASSERT_EQ(g_live_sensor_count, 1);
  EXPECT_EQ(std::string(g_live_sensor_names[0]), name.substr(0, 63));
}

TEST_F(ConfigLoad, PaddingIsKeptWhenAReloadLacksIt) {
  ASSERT_EQ(load(R"({"can_port": {"padding": 170, "BR": 250000}})"), 1);
  // The changed bit rate proves that the second file was read, so the padding of 170 was kept and
  // not merely never touched.
  ASSERT_EQ(load(R"({"can_port": {"BR": 500000}})"), 1);
  EXPECT_EQ(g_can_padding, 170);
  EXPECT_EQ(g_can_bitrate, 500000);
}

TEST_F(ConfigLoad, DtcKindsFollowFileOrder) {
  // The two kinds that are on come out as PRMDTC, PNDDTC, the order of their keys in the file and
  // not a fixed order in the loader.
  ASSERT_EQ(load(R"({"show_dtc": {"PRMDTC": 1, "STRDTC": 0, "PNDDTC": 1}})"), 1);
  EXPECT_EQ(dtc_names(), (std::vector<std::string>{"PRMDTC", "PNDDTC"}));
}

TEST_F(ConfigLoad, AtMostThreeDtcKinds) {
  // The limit counts kinds that are on, not keys: Y is off and takes no place, so Z is the third
  // and V is dropped. The names are not compared with a list of known kinds.
  ASSERT_EQ(load(R"({"show_dtc": {"W": 1, "X": 1, "Y": 0, "Z": 1, "V": 1}})"), 1);
  EXPECT_EQ(dtc_names(), (std::vector<std::string>{"W", "X", "Z"}));
}

TEST_F(ConfigLoad, AtMost87LiveSensors) {
  std::string sensors;
  for (int i = 0; i < 100; ++i) {
    if (i) sensors += ",";
    sensors += R"({"name": "S)" + std::to_string(i) + R"(", "show": 1})";
  }
  // The entries S0 to S99 are all on. The first 87 are kept, so index 86 holds S86, the other 13
  // are dropped, and the load still succeeds.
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
  // Rounding down would turn -2.7 into -3, and 1e12 does not fit 32 bits, so it must be clamped
  // before the conversion. The final 0 follows INT32_MIN, which shows that a zero is stored and
  // not taken for a missing value. This loader accepts zero and negative rates; the mending one
  // replaces them.
  const number_case cases[] = {{"500000.9", 500000}, {"-2.7", -2},         {"1e12", INT32_MAX},
                               {"-1e12", INT32_MIN}, {"2147483647", INT32_MAX},
                               {"-2147483648", INT32_MIN}, {"0.5", 0}};
  for (const number_case& c : cases) {
    ASSERT_EQ(load(std::string(R"({"can_port": {"BR": )") + c.json + "}}"), 1) << c.json;
    EXPECT_EQ(g_can_bitrate, c.expected) << c.json;
  }
}

TEST_F(ConfigLoad, KeysIgnoreLetterCase) {
  // Both the group and the member inside it are found in another letter case.
  ASSERT_EQ(load(R"({"CAN_PORT": {"br": 125000}})"), 1);
  EXPECT_EQ(g_can_bitrate, 125000);
}

// Where a file that is no JSON stops the parse, for whoever mends it by hand.
struct ParsePositionCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores only, as GoogleTest demands.
  const char* name;
  const char* text;
  int line;
  int column;
};

// Adds the parameter to the plain fixture, so load(), path_ and the reset of the globals serve
// here as well.
class ConfigParsePosition : public ConfigLoad,
                            public testing::WithParamInterface<ParsePositionCase> {};

TEST_P(ConfigParsePosition, IsLogged) {
  const ParsePositionCase& c = GetParam();
  stdout_capture out;
  int result = load(c.text);
  std::string printed = out.finish();
  EXPECT_EQ(result, 0);
  // The whole output is compared, so the general line must come first and nothing may follow the
  // position.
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

namespace {

// A file of the right shape in every member, as the factory copy is.
const char kFactory[] = R"({
  "can_port": {"padding": 0, "BR": 250000, "Can_Type": "CAN", "Engine_type": "Maruti"},
  "live_page": {"sensors": [
      {"name": "ENGLD", "fname": "Engine Load", "unit": "%", "show": 1},
      {"name": "COLTMP", "fname": "Coolant", "unit": "degC", "show": 0}],
    "sensor_count": 2},
  "show_dtc": {"STRDTC": 1, "PNDDTC": 0, "PRMDTC": 1},
  "Maruti": {"sensors": [{"name": "Engine Rpm", "show": 1}]}
})";

struct mend_case {
  // Shown only through SCOPED_TRACE, so unlike the names of the position cases it may contain
  // blanks.
  const char* name;
  std::string text;
  const char* member;    // a member of the mended file, as "a.b[i].c"
  const char* expected;  // its JSON text there after the mend, "" when absent
};

// The member at a path of keys and [indices] of the parsed text, printed.
std::string member_text(const std::string& text, const std::string& member) {
  // Text that does not parse gives a null root and so "", the same as an absent member. The caller
  // tells the two apart by loading the mended text again.
  cJSON* root = cJSON_Parse(text.c_str());
  const cJSON* at = root;
  std::string rest = member;
  while (at != nullptr && !rest.empty()) {
    // For "live_page.sensors[1].name" the steps are the key live_page, the key sensors, index 1
    // and the key name. Each round takes one step off the front of rest, and the dot before a
    // following key is dropped at the end of the round.
    size_t stop = rest.find_first_of(".[");
    if (rest[0] == '[') {
      size_t close = rest.find(']');
      at = cJSON_GetArrayItem(at, std::stoi(rest.substr(1, close - 1)));
      rest = rest.substr(close + 1);
    } else {
      // Matches the exact spelling, although the loader itself ignores letter case, so the mended
      // file must use the keys as written here.
      at = cJSON_GetObjectItemCaseSensitive(at, rest.substr(0, stop).c_str());
      rest = stop == std::string::npos ? "" : rest.substr(stop);
    }
    if (!rest.empty() && rest[0] == '.') rest = rest.substr(1);
  }
  std::string printed;
  if (at != nullptr) {
    // cJSON allocates this text and the caller must free it. Strings come back with their quotes,
    // which is why expected values such as "\"CAN\"" carry them.
    char* p = cJSON_PrintUnformatted(at);
    printed = p;
    free(p);
  }
  // The node found belongs to this tree, so it is printed before the tree is deleted.
  cJSON_Delete(root);
  return printed;
}

class ConfigMend : public ConfigLoad {
 protected:
  int load_mending(const std::string& text, int* mended) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    return load_config_json(path_.c_str(), factory_.c_str(), mended);
  }
  // Only a path: no factory file exists until a test writes one.
  std::string factory_ = dir_.file("default_config.json");
};

// Valid JSON of the wrong shape: the bad member takes the factory's value,
// the file is written mended, the old one is kept as .broken, and the next
// load finds nothing to mend.
TEST_F(ConfigMend, BadMembersTakeTheFactoryValue) {
  std::string many;  // more than the 56 catalogue PIDs and the 12 relays
  for (int i = 0; i < 100; ++i) many += std::string(i ? "," : "") + R"({"name":"S","show":1})";
  // The expected values come from kFactory, where list entries are matched by index: a bad
  // sensors[1].show becomes 0 because the factory's second sensor is off. Index 2 has no factory
  // counterpart, so no name is found there afterwards. In the two lists of 100 the first index
  // past the limit, 56 or 12, must be absent.
  const mend_case cases[] = {
      {"top-level array", "[1, 2, 3]", "can_port.BR", "250000"},
      {"bit rate as text", R"({"can_port": {"BR": "fast", "padding": 170}})", "can_port.BR",
       "250000"},
      {"negative bit rate", R"({"can_port": {"BR": -500000}})", "can_port.BR", "250000"},
      {"zero bit rate", R"({"can_port": {"BR": 0}})", "can_port.BR", "250000"},
      {"padding past a byte", R"({"can_port": {"BR": 500000, "padding": 256}})",
       "can_port.padding", "0"},
      {"unknown CAN type", R"({"can_port": {"Can_Type": "CAN-FD"}})", "can_port.Can_Type",
       "\"CAN\""},
      {"can_port as a list", R"({"can_port": [500000]})", "can_port.BR", "250000"},
      {"sensors as an object", R"({"live_page": {"sensors": {"name": "ENGRPM", "show": 1}}})",
       "live_page.sensors[1].name", "\"COLTMP\""},
      {"show as text",
       R"({"live_page": {"sensors": [{"name": "ENGLD", "show": 1}, {"name": "X", "show": "yes"}]}})",
       "live_page.sensors[1].show", "0"},
      {"show of 1.5", R"({"live_page": {"sensors": [{"name": "ENGLD", "show": 1.5}]}})",
       "live_page.sensors[0].show", "1"},
      {"sensor entry as text", R"({"live_page": {"sensors": ["ENGRPM"]}})",
       "live_page.sensors[0].fname", "\"Engine Load\""},
      {"name as number, no factory entry",
       R"({"live_page": {"sensors": [{}, {}, {"name": 7, "show": 1}]}})",
       "live_page.sensors[2].name", ""},
      {"DTC flag as text", R"({"show_dtc": {"STRDTC": "1", "PNDDTC": 1}})", "show_dtc.STRDTC",
       "1"},
      {"100 live sensors", R"({"live_page": {"sensors": [)" + many + "]}}",
       "live_page.sensors[56]", ""},
      {"home sensors past the twelve relays",
       R"({"can_port": {"Engine_type": "Maruti"}, "Maruti": {"sensors": [)" + many + "]}}",
       "Maruti.sensors[12]", ""},
      {"home sensors as text", R"({"can_port": {"Engine_type": "Maruti"}, "Maruti": "all"})",
       "Maruti.sensors[0].name", "\"Engine Rpm\""},
  };
  std::ofstream(factory_, std::ios::binary) << kFactory;
  for (const mend_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the copy left by the previous case, so the one compared below can only come from
    // this load.
    std::remove((path_ + ".broken").c_str());
    int mended = 0;
    stdout_capture out;
    int result = load_mending(c.text, &mended);
    std::string printed = out.finish();
    ASSERT_EQ(result, 1);
    EXPECT_GE(mended, 1);
    EXPECT_NE(printed.find("OBD2 WARN: " + path_ + ": "), std::string::npos) << printed;
    EXPECT_EQ(ScratchDir::read(path_ + ".broken"), c.text);
    std::string now = ScratchDir::read(path_);
    EXPECT_EQ(member_text(now, c.member), c.expected) << now;
    // Mending must settle in one pass. The counter still holds at least 1 from the first load, so
    // a 0 here also shows that the loader sets it anew.
    EXPECT_EQ(load_mending(now, &mended), 1);
    EXPECT_EQ(mended, 0) << "mended again: " << now;
  }
}

TEST_F(ConfigMend, MendedValuesAreTheLoadedOnes) {
  std::ofstream(factory_, std::ios::binary) << kFactory;
  int mended = 0;
  ASSERT_EQ(load_mending(R"({"can_port": {"BR": -500000, "padding": 170},
      "live_page": {"sensors": [{"name": "ENGRPM", "show": 1}, {"name": "SPD", "show": "1"}]},
      "show_dtc": {"STRDTC": 1, "PNDDTC": 2, "PRMDTC": 1}})",
                         &mended),
            1);
  // The three are the negative BR, the show given as text and the PNDDTC of 2. The factory has
  // PNDDTC at 0, so that kind goes off, while the valid padding of 170 stays although the factory
  // says 0.
  EXPECT_EQ(mended, 3);
  EXPECT_EQ(g_can_bitrate, 250000);
  EXPECT_EQ(g_can_padding, 170);
  EXPECT_EQ(live_names(), (std::vector<std::string>{"ENGRPM"}));  // the factory's COLTMP is off
  EXPECT_EQ(dtc_names(), (std::vector<std::string>{"STRDTC", "PRMDTC"}));
}

TEST_F(ConfigMend, SoundFileIsLeftAlone) {
  std::ofstream(factory_, std::ios::binary) << kFactory;
  // Starts at 1 so that the 0 expected below must have been written by the loader.
  int mended = 1;
  ASSERT_EQ(load_mending(kGoodFile, &mended), 1);
  EXPECT_EQ(mended, 0);
  // Compares every byte, so a sound file may not even be rewritten in another layout.
  EXPECT_EQ(ScratchDir::read(path_), kGoodFile);
  EXPECT_FALSE(std::ifstream(path_ + ".broken").good());
}

// Without a usable factory file the built-in factory values serve.
TEST_F(ConfigMend, WithoutAFactoryFileBuiltInValuesServe) {
  // The factory file parses, but its own bit rate is text and cannot be used for mending. The
  // 500000 expected below differs from the 250000 of kFactory, so the two sources cannot be
  // confused.
  std::ofstream(factory_, std::ios::binary) << R"({"can_port": {"BR": "fast"}})";
  int mended = 0;
  ASSERT_EQ(load_mending(R"({"can_port": {"BR": "fast", "Can_Type": 5}})", &mended), 1);
  EXPECT_EQ(mended, 2);
  EXPECT_EQ(g_can_bitrate, 500000);
  EXPECT_EQ(member_text(ScratchDir::read(path_), "can_port.Can_Type"), "\"CAN\"");
}

TEST_F(ConfigMend, TextThatIsNoJsonIsLeftToTheRestore) {
  int mended = 0;
  EXPECT_EQ(load_mending("{", &mended), 0);
  EXPECT_EQ(mended, 0);
  EXPECT_EQ(ScratchDir::read(path_), "{");
}

// Whatever stands at the path is not read unless it is a regular file of
// a size a config.json can have: the load fails at once with the reason.
TEST_F(ConfigMend, FifoLinkAndHugeFileAreRefused) {
  std::string target = dir_.file("elsewhere.json");
  // The link points to a good config, so following it would succeed; only the refusal of links can
  // make that case fail.
  std::ofstream(target) << kGoodFile;
  struct refused_case {
    // Each maker returns void, as the ASSERT macros inside require. A failed one leaves only the
    // lambda, and the loop goes on to the load.
    const char* name;
    std::function<void()> make;
    std::string reason;
  };
  const refused_case cases[] = {
      {"FIFO", [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); }, "a FIFO, not a regular file"},
      {"link", [&] { ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0); },
       "a symbolic link, not a regular file"},
      {"30 MB", [&] {
         // 30u << 20 is 31457280 bytes of otherwise valid JSON, so size is the only ground for
         // refusal. The stream closes as the lambda returns, before the load starts.
         std::ofstream out(path_, std::ios::binary);
         out << "{\"x\": \"" << std::string(30u << 20, 'x') << "\"}";
       }, "larger than 65536 bytes"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the way for mkfifo and symlink, which fail when the name exists. For a link this
    // removes the link and not its target.
    std::remove(path_.c_str());
    c.make();
    int mended = 0;
    stdout_capture out;
    // Nobody writes to the FIFO, so a plain blocking open for reading would hang here instead of
    // failing.
    EXPECT_EQ(load_config_json(path_.c_str(), nullptr, &mended), 0);
    EXPECT_EQ(out.finish(), "OBD2_ERROR : " + path_ + " refused: " + c.reason + "\n");
  }
}

}  // namespace
