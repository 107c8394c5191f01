#!/usr/bin/env bash
# Builds obd-agent and its tests for aarch64 and runs them under user-mode
# emulation (qemu-aarch64-static), so that byte-order, alignment and struct
# layout faults of the board show on this machine.
#   tools/cross/test-aarch64.sh [BUILD_DIR] [cmake options...]   (default build/aarch64-test)
# Installs what is missing first (tools/install-deps-aarch64.sh agent).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script_name=tools/cross/test-aarch64.sh
script_usage="Usage: tools/cross/test-aarch64.sh [BUILD_DIR] [CMAKE_OPTION]...
Builds obd-agent and its tests for aarch64 (default build/aarch64-test) and
runs them under user-mode emulation.
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line passthrough "$@"
cd "$root"
dir=${1:-build/aarch64-test}
[ $# -gt 0 ] && shift

tools/install-deps-aarch64.sh agent

tools/build.sh "$dir" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64.cmake" \
  -DOBD_BUILD_PANEL=OFF -DOBD_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=ON "$@"

# Left out under emulation, covered by the native and sanitizer runs:
# - start-up refusal: it limits the address space, which qemu itself needs;
# - the descriptor-leak loop: a thousand socket set-ups take minutes emulated,
#   and what it counts does not depend on the architecture.
skip='Startup\.ThreadThatCannotBeCreated|NoDescriptorAccumulatesOverRetriesAndReloads'
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -L "unit|system" -E "$skip"
