#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, then runs the normal
# build's tests (unit, system scenarios, panel), the kernel tier (the agent
# on Debian's kernel in a virtual machine), and the agent's unit tests
# under ASan+UBSan, under TSan and, built for aarch64, under emulation.
# Every tree builds with -DOBD_WERROR=ON: a new compiler warning fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
script_name=./test.sh
script_usage="Usage: ./test.sh
Runs every test: installs the Debian packages that are missing, builds the
trees build/release (everything), build/asan, build/tsan and
build/aarch64-test, and runs their tests (docs/testing.md).
  --help      show this help and exit
  --version   show the version and exit"
source tools/lib/command_line.sh
plain_command_line 0 "$@"
tools/install-deps.sh test

jobs=$(nproc)
mkdir -p build
tools/build.sh build/release -DBUILD_TESTING=ON -DOBD_BUILD_PANEL=ON -DOBD_WERROR=ON
ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 300

# The agent on Debian's own kernel in a virtual machine; where this machine
# cannot run it, the tier says why and is skipped.
kernel_tier=0
tests/kernel/run.sh --build build/release || kernel_tier=$?
case $kernel_tier in
  0) ;;
  77) echo "Kernel tier skipped (reason above)." ;;
  *) echo "Kernel tier failed; logs in build/release/kernel-tier/logs" >&2; exit 1 ;;
esac

# The sanitizer trees run the unit tests only, so they build only those
# (target unit-tests) and what they run, at -O1 with line tables only (-g1):
# what the sanitizers advise, with stack traces that name file and line, and
# less than half the compile time of -O2 -g.
sanitizer_flags=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
                 -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
OBD_BUILD_TARGETS=unit-tests tools/build.sh build/asan -DOBD_BUILD_PANEL=OFF -DOBD_BUILD_BENCHMARKS=OFF \
  -DOBD_SANITIZE=address,undefined -DOBD_WERROR=ON "${sanitizer_flags[@]}"
# The stand-ins are preloaded into sanitized programs by design (built
# without a sanitizer runtime of their own), so the runtime is not first.
ASAN_OPTIONS=verify_asan_link_order=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300 -L unit

OBD_BUILD_TARGETS=unit-tests tools/build.sh build/tsan -DOBD_BUILD_PANEL=OFF -DOBD_BUILD_BENCHMARKS=OFF \
  -DOBD_SANITIZE=thread -DOBD_WERROR=ON "${sanitizer_flags[@]}"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 300 -L unit
# The agent built for the aarch64 board, its unit tests and system scenarios
# under user-mode emulation.
tools/cross/test-aarch64.sh build/aarch64-test -DOBD_WERROR=ON
echo "All tests passed."
