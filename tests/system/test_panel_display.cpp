// diag-panel without a usable display: one line that names DISPLAY and
// QT_QPA_PLATFORM, status 1, and nothing written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

struct no_display_case {
  const char* name;
  std::vector<std::string> env;
  const char* named;  // how the line names the two settings
};

class PanelWithoutDisplay : public testing::TestWithParam<no_display_case> {};

TEST_P(PanelWithoutDisplay, SaysSoInOneLineAndExits1) {
  if (access(harness::program("diag-panel").c_str(), X_OK) != 0)
    GTEST_SKIP() << "diag-panel is not built in this tree";
  harness::install_factory_config();
  const auto before = harness::read_config_file("config.json");
  harness::process panel("diag-panel", {harness::program("diag-panel")}, GetParam().env);
  ASSERT_TRUE(panel.start());
  std::optional<int> status = panel.wait_for_exit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal: " << panel.output();
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(panel.output(), std::string("diag-panel: no usable display (") + GetParam().named +
                                "): run it on a desktop, or set DISPLAY to a running X server or "
                                "QT_QPA_PLATFORM to a platform this machine has (eglfs on the board)\n");
  EXPECT_EQ(harness::read_config_file("config.json"), before);
}

std::string case_name(const testing::TestParamInfo<no_display_case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Every, PanelWithoutDisplay,
    testing::Values(
        no_display_case{"NeitherSet", {"DISPLAY=", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY="},
                        "DISPLAY unset, QT_QPA_PLATFORM unset"},
        no_display_case{"NoXServerThere", {"DISPLAY=:987", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY="},
                        "DISPLAY=:987, QT_QPA_PLATFORM unset"},
        no_display_case{"UnknownPlatform", {"DISPLAY=", "QT_QPA_PLATFORM=no-such-platform"},
                        "DISPLAY unset, QT_QPA_PLATFORM=no-such-platform"}),
    case_name);

}  // namespace
