#!/usr/bin/env bash
# Cross-builds obd-agent and diag-panel for the aarch64 board:
#   tools/cross/build-aarch64.sh [BUILD_DIR] [cmake options...]
# (default build/aarch64). The programs land in BUILD_DIR/bin. Installs the
# cross compiler and the arm64 libraries first when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script_name=tools/cross/build-aarch64.sh
script_usage="Usage: tools/cross/build-aarch64.sh [BUILD_DIR] [CMAKE_OPTION]...
Cross-builds obd-agent and diag-panel for the aarch64 board into BUILD_DIR/bin
(default build/aarch64).
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line passthrough "$@"
cd "$root"
dir=${1:-build/aarch64}
[ $# -gt 0 ] && shift

tools/install-deps-aarch64.sh all
tools/build.sh "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64.cmake" \
  -DBUILD_TESTING=OFF -DOBD_BUILD_BENCHMARKS=OFF "$@"
file "$dir/bin/obd-agent" "$dir/bin/diag-panel"
