// Which of the catalogue PIDs an ECU answers, found by asking for those its
// "PIDs supported" answers announce, up to six a request where the ECU
// answers shared requests.
#pragma once

// Probes the catalogue PIDs on the mode into g_pid_availability (and into
// the live passes' knowledge of the primary ECU) and publishes "GOTPID";
// 1, or 0 when that publish failed.
int get_supported_pid_list(int mode);
