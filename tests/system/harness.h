// System-test harness: run the real programs against a real broker inside
// the private namespaces that sandbox.sh gives every scenario (one
// GoogleTest test = one scenario = own loopback, own /opt/quarn/configs,
// own /run/gpio-sim, own process tree).
//
//   #include "harness.h"
//   using namespace std::chrono_literals;
//
//   harness::broker broker;                       // mosquitto, packaging/mosquitto/obd.conf
//   broker.start();                               // returns once 127.0.0.1:1883 accepts
//   harness::write_config_file("config.json", text);   // under /opt/quarn/configs
//   harness::process agent("obd-agent", {harness::program("obd-agent")},
//                          {"LD_PRELOAD=" + harness::library("libvcan-preload.so")});
//   agent.start();                                // stdout+stderr -> agent.log_path()
//   ASSERT_TRUE(agent.wait_for_line("successfully Subscribed topics"));
//   harness::mqtt_probe probe;                    // Paho C client, own id
//   probe.subscribe("dt/app_to_ui/resp");
//   ASSERT_TRUE(probe.connect());
//   probe.publish("dt/ui_to_app/cmd", R"({"TYP": 1, "CMD": 3})");
//   ASSERT_TRUE(probe.wait_for_payload("dt/app_to_ui/resp", "..."));
//   broker.restart();
//
// Every wait is bounded (harness::DEFAULT_WAIT unless given) and returns
// false when the bound passes, so a scenario asserts on it; a scenario's own
// condition waits through harness::wait_until(condition, bound). A process or
// probe that goes out of scope in a failed test prints what it saw (log
// tail, messages received) into the test's output. Logs of each scenario
// stay in <build>/tests/system/logs/<Suite>.<Test>/ for inspection.
// The harness refuses to run outside sandbox.sh, so it never touches the
// host's /opt/quarn/configs or a broker on the host's port 1883.
#pragma once

#include "harness/broker.h"
#include "harness/config_files.h"
#include "harness/mqtt_probe.h"
#include "harness/paths.h"
#include "harness/process.h"
#include "harness/wait_until.h"
