#!/usr/bin/env bash
# Configures and builds one tree: tools/build.sh DIR [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
script_name=tools/build.sh
script_usage="Usage: tools/build.sh DIR [CMAKE_OPTION]...
Configures (log in DIR.configure.log) and builds the tree DIR with CMake.
CMAKE_OPTIONs (-DNAME=VALUE) go to the configure step; OBD_BUILD_JOBS sets
the parallel jobs (default: all cores); OBD_BUILD_TARGETS, when set, builds
only those targets.
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line passthrough "$@"
[ $# -ge 1 ] || refuse_command_line "missing argument DIR"
dir=$1; shift
mkdir -p "$(dirname "$dir")"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$dir.configure.log" 2>&1 \
  || { cat "$dir.configure.log"; exit 1; }
targets=()
for target in ${OBD_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" -j "${OBD_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
