#include "panel/shell/panel_command_line.h"

namespace {

const char* const DETAILS =
    "With no option it shows the panel full screen on the display Qt opens\n"
    "(QT_QPA_PLATFORM: eglfs on the board; on a desktop the X display of DISPLAY).\n"
    "It follows obd-agent through the MQTT broker on localhost:1883, reads and\n"
    "writes /opt/quarn/configs/config.json and reads its icons from the working\n"
    "directory. One instance runs at a time: a second one exits with status 1 and\n"
    "names the process that runs; without a usable display it exits with status 1.\n";

}  // namespace

int panel_command_line(int argc, char* argv[]) {
  const command_line::syntax syntax = {
      "diag-panel", "", "The diagnostic panel: trouble codes, live data, vehicle information and settings.",
      {}, 0, 0, DETAILS};
  command_line::parsed parsed;
  return command_line::parse(argc, argv, syntax, &parsed);
}
