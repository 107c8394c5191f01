#!/usr/bin/env bash
# Prepares what the kernel tier boots, from Debian packages only: the kernel
# of linux-image-amd64 with the few modules the scenarios load, and gpio-sim
# (with the interrupt simulator it needs) built out of tree for exactly that
# kernel from linux-source and the matching headers. Nothing is installed on
# this machine: the packages are fetched with apt-get download and unpacked.
#
# Everything kept lives in the cache folder (argument 1), one folder per
# kernel release (about 11 MB: the kernel, the modules named below, gpio-sim);
# a release already complete there is used as it is, without asking any
# registry. Prints the folder of the release on its last line. Exit status 3:
# no release cached and the packages cannot be had.
set -euo pipefail
script_name=tests/kernel/prepare-kernel.sh
script_usage="Usage: tests/kernel/prepare-kernel.sh CACHE_DIR
Fetches and unpacks Debian's kernel, its modules and gpio-sim for the kernel
tier into CACHE_DIR, unless a complete release is there already.
  --help      show this help and exit
  --version   show the version and exit"
source "$(cd "$(dirname "$0")/../.." && pwd)/tools/lib/command_line.sh"
plain_command_line 1 "$@"
[ $# -eq 1 ] || refuse_command_line "a cache folder is needed"
cache=$1
mkdir -p "$cache"

# The modules the tier loads, by name; their dependencies come along.
wanted_modules=(
  virtio_pci 9p 9pnet_virtio overlay configfs
  can can_raw can_dev sja1000 kvaser_pci
)

complete_release() {
  local d
  for d in "$cache"/*/; do
    [ -f "$d/complete" ] && { basename "$d"; return 0; }
  done
  return 1
}

if release=$(complete_release); then
  echo "$cache/$release"
  exit 0
fi

command -v apt-get > /dev/null || { echo "prepare-kernel: apt-get is missing" >&2; exit 3; }
image_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}
image_pkg=$(image_package)
# Package lists that were never fetched (a fresh machine) are fetched once.
if [ -z "$image_pkg" ] && [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq >&2 || true
  image_pkg=$(image_package)
fi
[ -n "$image_pkg" ] || { echo "prepare-kernel: no linux-image-amd64 in the package lists (apt-get update?)" >&2; exit 3; }
release=${image_pkg#linux-image-}                 # 6.1.0-59-amd64
version=$(apt-cache policy "$image_pkg" | awk '/Candidate:/ {print $2}')   # 6.1.195-1
series=$(echo "$release" | cut -d. -f1,2)         # 6.1
flavour=${release##*-}                            # amd64
abi=${release%-"$flavour"}                        # 6.1.0-59

# The packages stay in .download until the release is complete, so that an
# interrupted preparation does not fetch them again.
downloads=$cache/.download
mkdir -p "$downloads"
rm -rf "$cache"/.work.*   # left by an interrupted run
work=$(mktemp -d "$cache/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
packages=("$image_pkg" "linux-headers-$release" "linux-headers-$abi-common"
          "linux-kbuild-$series" "linux-source-$series")
missing=()
for p in "${packages[@]}"; do
  ls "$downloads/${p}_${version}_"*.deb > /dev/null 2>&1 || missing+=("$p=$version")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "prepare-kernel: fetching ${missing[*]}" >&2
  (cd "$downloads" && apt-get download -q "${missing[@]}" >&2) ||
    { echo "prepare-kernel: the packages could not be fetched" >&2; exit 3; }
fi
cd "$work"

mkdir root
for p in "${packages[@]:0:4}"; do
  dpkg-deb -x "$downloads/${p}_${version}_"*.deb root
done
# The headers name their common half by its installed path.
sed -i "s|/usr/src/|$work/root/usr/src/|g" "root/usr/src/linux-headers-$release/Makefile"

out=$work/out
mkdir -p "$out/lib/modules/$release"
cp "root/boot/vmlinuz-$release" "$out/vmlinuz"
cp "root/boot/config-$release" "$out/config"

# Only the wanted modules and what they depend on: the whole tree is large.
tree=root/lib/modules/$release
depmod -b root "$release"
declare -A keep=()
resolve() {
  local name=$1 path dep
  path=$(modinfo -b root -k "$release" -F filename "$name" 2>/dev/null) || return 0
  case "$path" in (builtin*|"") return 0;; esac
  [ -n "${keep[$path]:-}" ] && return 0
  keep[$path]=1
  for dep in $(modinfo -b root -k "$release" -F depends "$name" | tr ',' ' '); do
    resolve "$dep"
  done
}
for m in "${wanted_modules[@]}"; do resolve "$m"; done
for path in "${!keep[@]}"; do
  rel=${path#*/lib/modules/$release/}
  mkdir -p "$out/lib/modules/$release/$(dirname "$rel")"
  cp "$path" "$out/lib/modules/$release/$rel"
done
cp "$tree"/modules.order "$tree"/modules.builtin* "$out/lib/modules/$release/" 2>/dev/null || true

# gpio-sim and irq_sim from the kernel's own sources, built against the
# headers of this very kernel.
src=linux-source-$series
sources=("$src/drivers/gpio/gpio-sim.c" "$src/drivers/gpio/gpiolib.h" "$src/kernel/irq/irq_sim.c")
dpkg-deb --fsys-tarfile "$downloads/linux-source-${series}_${version}_"*.deb \
  | tar -xO "./usr/src/$src.tar.xz" | tar -xJ "${sources[@]}"
mkdir gpio-sim
cp "$src/drivers/gpio/gpio-sim.c" "$src/drivers/gpio/gpiolib.h" "$src/kernel/irq/irq_sim.c" gpio-sim/
# Built in, irq_sim may reach the unexported irq_to_desc; as a module it
# goes through generic_handle_irq, which runs the same handler.
sed -i 's/handle_simple_irq(irq_to_desc(irqnum))/generic_handle_irq(irqnum)/' gpio-sim/irq_sim.c
grep -q 'generic_handle_irq(irqnum)' gpio-sim/irq_sim.c
printf '\n#include <linux/module.h>\nMODULE_LICENSE("GPL");\n' >> gpio-sim/irq_sim.c
printf 'obj-m := irq_sim.o gpio-sim.o\n' > gpio-sim/Kbuild
make -s -C "root/usr/src/linux-headers-$release" M="$work/gpio-sim" modules >&2
mkdir -p "$out/lib/modules/$release/extra"
cp gpio-sim/gpio-sim.ko gpio-sim/irq_sim.ko "$out/lib/modules/$release/extra/"
depmod -b "$out" "$release"

rm -rf "${cache:?}/$release"
mv "$out" "$cache/$release"
touch "$cache/$release/complete"
rm -rf "$downloads"
echo "$cache/$release"
