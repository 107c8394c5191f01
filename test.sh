#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, then runs the normal
# build's tests (unit, system scenarios, panel) and the agent's unit tests
# under ASan+UBSan and under TSan.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
tools/install-deps.sh

jobs=$(nproc)
mkdir -p build
tools/build.sh build/release -DBUILD_TESTING=ON
ctest --test-dir build/release --output-on-failure -j "$jobs"

tools/build.sh build/asan -DOBD_BUILD_PANEL=OFF -DOBD_BUILD_BENCHMARKS=OFF -DOBD_SANITIZE=address,undefined
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -L unit

tools/build.sh build/tsan -DOBD_BUILD_PANEL=OFF -DOBD_BUILD_BENCHMARKS=OFF -DOBD_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L unit
echo "All tests passed."
