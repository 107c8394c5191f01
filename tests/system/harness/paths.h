// Where the scenario finds the built programs, the sources and its own logs.
#pragma once

#include <chrono>
#include <string>

namespace harness {

// Bound of every wait that is not given one.
inline constexpr std::chrono::milliseconds DEFAULT_WAIT{10000};

// How much longer every wait may take when the programs run under a
// user-mode emulator (a cross-built tree): each of them is several times
// slower there, and slower still while other scenarios share the machine.
inline constexpr int EMULATED_WAIT_FACTOR = 4;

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

// True in a cross-built tree whose programs run under an emulator.
bool emulated_build();
// The bound a wait gets in this tree: as given natively, EMULATED_WAIT_FACTOR
// times as long under emulation. Every wait of the harness goes through it.
std::chrono::milliseconds scaled(std::chrono::milliseconds bound);

// Aborts the test program unless it runs inside sandbox.sh.
void require_sandbox();

}  // namespace harness
