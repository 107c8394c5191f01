#!/usr/bin/env bash
# Builds the Debian package of the unit for the board or for this machine:
#   tools/cross/package.sh arm64 [BUILD_DIR] [cmake options...]
#   tools/cross/package.sh amd64 [BUILD_DIR] [cmake options...]
# The .deb lands in BUILD_DIR/packages (default build/package-ARCH).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script_name=tools/cross/package.sh
script_usage="Usage: tools/cross/package.sh arm64|amd64 [BUILD_DIR] [CMAKE_OPTION]...
Builds the Debian package of the unit into BUILD_DIR/packages (default
build/package-ARCH).
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line passthrough "$@"
cd "$root"

arch=${1:-}
case "$arch" in
  arm64)
    tools/install-deps-aarch64.sh all
    cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64.cmake")
    # dpkg-shlibdeps reads the arm64 binaries with the cross binutils.
    export DEB_HOST_ARCH=arm64 DEB_HOST_GNU_TYPE=aarch64-linux-gnu
    ;;
  amd64)
    tools/install-deps.sh
    cross=()
    ;;
  *) refuse_command_line "the first argument is arm64 or amd64" ;;
esac
shift
dir=${1:-build/package-$arch}
[ $# -gt 0 ] && shift

tools/build.sh "$dir" "${cross[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DOBD_BUILD_BENCHMARKS=OFF "$@"
rm -rf "$dir/packages"
cpack --config "$dir/CPackConfig.cmake" -B "$dir/packages"
ls "$dir"/packages/*.deb
