// Where the scenario finds the built programs, the sources and its own logs.
#pragma once

#include <chrono>
#include <string>

namespace harness {

// Bound of every wait that is not given one.
inline constexpr std::chrono::milliseconds DEFAULT_WAIT{10000};

// <build>/bin/NAME: obd-agent, vcan-hub, ecu-sim, diag-panel, ...
std::string program(const std::string& name);
// <build>/lib/NAME: preloadable stand-ins such as libvcan-preload.so.
std::string library(const std::string& name);
// <source>/RELATIVE, e.g. "packaging/default_config.json".
std::string source_path(const std::string& relative);
// Log folder of the running test, emptied when the test first asks for it.
std::string scenario_dir();

// True in a tree built with sanitizers (their runtimes reserve a lot of
// address space, and slow the programs down).
bool sanitized_build();

// Aborts the test program unless it runs inside sandbox.sh.
void require_sandbox();

}  // namespace harness
