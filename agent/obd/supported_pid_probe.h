// Which of the catalogue PIDs an ECU answers, found by asking for each one.
#pragma once

// Probes every catalogue PID on the mode into g_pid_availability and
// publishes "GOTPID"; 1, or 0 when that publish failed.
int get_supported_pid_list(int mode);
