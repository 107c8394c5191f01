// Files that are not what they should be, on the real agent: a login or
// configuration file that is a FIFO or a link is refused with its reason
// and the agent goes on (never hangs); a config.json that is valid JSON of
// the wrong shape is mended from the factory copy once, with one "WRNGCFG"
// and the old file kept; a file far larger than any valid one is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/mqtt_login.h"
#include "common/paths.h"
#include "obd_rig.h"

namespace {

using namespace obd_rig;

const std::vector<std::string> SENSORS = {"ENGRPM", "SPD"};
const std::string CONFIG = std::string(paths::CONFIG_JSON);
const std::string SUBSCRIBED = "INTR_MQTT_INFO : successfully Subscribed topics";

std::string wrong_config() { return status(protocol::ST_WRNGCFG, 0, 1); }

// What stands at a path instead of a regular file.
enum class stand_in { fifo, link };

struct stand_in_case {
  const char* name;
  stand_in kind;
  const char* reason;
};

void PrintTo(const stand_in_case& c, std::ostream* out) { *out << c.name; }

const stand_in_case STAND_INS[] = {
    {"Fifo", stand_in::fifo, "a FIFO, not a regular file"},
    {"Link", stand_in::link, "a symbolic link, not a regular file"},
};

// Puts the stand-in at path; a link points at a regular file holding text.
void place(stand_in kind, const std::string& path, const std::string& text) {
  unlink(path.c_str());
  if (kind == stand_in::fifo) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    return;
  }
  std::string target = harness::scenario_dir() + "/elsewhere";
  std::ofstream(target, std::ios::binary | std::ios::trunc) << text;
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
}

class StandInFiles : public ObdScenario, public testing::WithParamInterface<stand_in_case> {};

// Opened without O_NONBLOCK a FIFO login file held the link (and with it
// every status) for ever: now the file is refused and the agent connects
// without a login, which the development broker accepts.
TEST_P(StandInFiles, LoginFileIsRefusedAndTheLinkComesUp) {
  const stand_in_case& c = GetParam();
  std::string login = harness::scenario_dir() + "/agent.login";
  place(c.kind, login, "username=obd-agent\npassword=elsewhere-Secret\n");
  write_config(config_json(500000, SENSORS));
  write_vehicle(vehicle_json());
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_ecu());
  harness::process agent("obd-agent", {harness::program("obd-agent")},
                         {"LD_PRELOAD=" + harness::library("libvcan-preload.so"),
                          std::string(mqtt_login::PATH_VARIABLE) + "=" + login});
  ASSERT_TRUE(agent.start());
  ASSERT_TRUE(agent.wait_for_line(SUBSCRIBED));
  EXPECT_EQ(agent.count_lines("INTR_MQTT_ERROR : Broker login file " + login + " unusable (" +
                              c.reason + "): connecting without a login"),
            1);
  EXPECT_TRUE(wait_for_sequence(START_UP));
  EXPECT_EQ(agent.output().find("elsewhere-Secret"), std::string::npos);
}

// config.json as a FIFO or a link is not read: the agent says why, puts the
// factory copy in its place (the link itself, not what it points at), says
// "WRNGCFG" once and starts up.
TEST_P(StandInFiles, ConfigFileIsRefusedAndReplacedByTheFactoryCopy) {
  const stand_in_case& c = GetParam();
  std::string factory = config_json(500000, SENSORS);
  std::string elsewhere = config_json(250000, SENSORS);
  write_config(factory);
  place(c.kind, CONFIG, elsewhere);
  write_vehicle(vehicle_json());
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_agent());
  ASSERT_TRUE(agent_.wait_for_line(SUBSCRIBED));
  ASSERT_TRUE(start_ecu());
  ASSERT_TRUE(wait_for_sequence(START_UP, 0, 20s));
  EXPECT_LT(find_run(replies(), {wrong_config()}), find_run(replies(), START_UP));
  EXPECT_GE(agent_.count_lines("OBD2_ERROR : " + CONFIG + " refused: " + c.reason), 1);
  EXPECT_EQ(count(wrong_config()), 1);
  struct stat info {};
  ASSERT_EQ(lstat(CONFIG.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(harness::read_config_file("config.json"), factory);
  if (c.kind == stand_in::link) {
    std::ifstream target(harness::scenario_dir() + "/elsewhere", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), elsewhere);
  }
}

INSTANTIATE_TEST_SUITE_P(Agent, StandInFiles, testing::ValuesIn(STAND_INS),
                         [](const auto& info) { return std::string(info.param.name); });

struct shape_case {
  const char* name;
  std::string text;
  std::string warning;  // the agent's line for the mended member, after the path
};

void PrintTo(const shape_case& c, std::ostream* out) { *out << c.name; }

// The factory copy's can_port, with one member changed.
std::string can_port_with(const std::string& member) {
  return R"({"can_port": {"padding": 170, )" + member +
         R"(, "Can_Type": "CAN", "Engine_type": "Maruti"}, "live_page": {"sensors": [{"name": "ENGRPM", "fname": "RPM", "unit": "", "show": 1}]}, "show_dtc": {"STRDTC": 1, "PNDDTC": 1, "PRMDTC": 1}})";
}

const shape_case SHAPES[] = {
    {"TopLevelArray", R"([{"can_port": {"BR": 500000}}])",
     "the file is not an object: factory value used"},
    {"BitRateAsText", can_port_with(R"("BR": "fast")"),
     "can_port.BR is not a bit rate of 1 to 1000000: factory value used"},
    {"NegativeBitRate", can_port_with(R"("BR": -500000)"),
     "can_port.BR is not a bit rate of 1 to 1000000: factory value used"},
    {"ZeroBitRate", can_port_with(R"("BR": 0)"),
     "can_port.BR is not a bit rate of 1 to 1000000: factory value used"},
    {"SensorsAsAnObject",
     R"({"can_port": {"BR": 500000}, "live_page": {"sensors": {"name": "ENGRPM", "show": 1}}})",
     "live_page.sensors is not an array: factory value used"},
    {"ShowAsText",
     R"({"can_port": {"BR": 500000}, "live_page": {"sensors": [{"name": "ENGRPM", "show": "yes"}]}})",
     "live_page.sensors[0].show is not 0 or 1: factory value used"},
};

class WrongShapeConfig : public ObdScenario, public testing::WithParamInterface<shape_case> {};

// Mended once: one "WRNGCFG", the start-up at the factory's bit rate, the
// old file kept, and a reload of the mended file finds nothing to mend.
TEST_P(WrongShapeConfig, IsMendedFromTheFactoryCopyOnce) {
  const shape_case& c = GetParam();
  write_config(c.text, config_json(500000, SENSORS));
  write_vehicle(vehicle_json());
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_agent());
  ASSERT_TRUE(agent_.wait_for_line(SUBSCRIBED));
  ASSERT_TRUE(start_ecu());
  ASSERT_TRUE(wait_for_sequence(START_UP, 0, 20s));
  EXPECT_EQ(count(wrong_config()), 1);
  EXPECT_LT(find_run(replies(), {wrong_config()}), find_run(replies(), START_UP));
  EXPECT_EQ(agent_.count_lines("OBD2 WARN: " + CONFIG + ": " + c.warning), 1);
  EXPECT_EQ(agent_.count_lines("Bitrate: 500000"), 1);
  EXPECT_EQ(harness::read_config_file("config.json.broken"), c.text);
  std::string mended = harness::read_config_file("config.json").value_or("");
  EXPECT_NE(mended, c.text);

  size_t from = replies().size();
  send(protocol::CMD_RELOAD);
  ASSERT_TRUE(wait_for_sequence(START_UP, from, 20s));
  EXPECT_EQ(count(wrong_config()), 1);
  EXPECT_EQ(harness::read_config_file("config.json"), mended);
  EXPECT_EQ(agent_.count_lines("OBD2 WARN: " + CONFIG + ": "), 1);
}

INSTANTIATE_TEST_SUITE_P(Agent, WrongShapeConfig, testing::ValuesIn(SHAPES),
                         [](const auto& info) { return std::string(info.param.name); });

// A file far larger than a config.json can be is refused before it is read
// (30 MB would be a few hundred MB parsed): the factory copy takes its
// place, the old file is kept whole, and the agent starts up.
TEST_F(ObdScenario, HugeConfigIsRefusedAndTheFactoryCopyServes) {
  std::string factory = config_json(500000, SENSORS);
  std::string huge = R"({"can_port": {"BR": 500000}, "filler": ")" + std::string(30u << 20, 'x') +
                     R"("})";
  write_config(factory);
  harness::write_config_file("config.json", huge);
  write_vehicle(vehicle_json());
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_agent());
  ASSERT_TRUE(agent_.wait_for_line(SUBSCRIBED));
  ASSERT_TRUE(start_ecu());
  ASSERT_TRUE(wait_for_sequence(START_UP, 0, 20s));
  EXPECT_EQ(agent_.count_lines("OBD2_ERROR : " + CONFIG + " refused: larger than 65536 bytes"),
            1);
  EXPECT_EQ(count(wrong_config()), 1);
  EXPECT_EQ(harness::read_config_file("config.json"), factory);
  EXPECT_EQ(harness::read_config_file("config.json.broken").value_or("").size(), huge.size());
}

}  // namespace
