#!/usr/bin/env bash
# The kernel tier: obd-agent, as installed, on Debian's own kernel in a TCG
# virtual machine (qemu-system-x86_64), against two emulated SJA1000 CAN
# controllers on one emulated bus (can0: the agent, can1: the vehicle played
# by ecu-sim --socketcan) and five gpio-sim banks of 32 lines for the relays.
# The VM sees this machine's root read-only over 9p under a tmpfs overlay, so
# it runs the very programs of the build tree and of the installed packages.
#
#   tests/kernel/run.sh [--build DIR] [SCENARIO...]     all scenarios by default
#   tests/kernel/run.sh --list
#
# Exit status: 0 all passed, 1 a scenario failed, 77 the machine cannot run
# the tier (the reason is printed). Logs: DIR/kernel-tier/logs/ (console,
# results, and per scenario group the agent, candump, MQTT and ecu-sim logs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build/release

# shellcheck source=tests/kernel/scenario-list.sh
source "$here/scenario-list.sh"
script_name=tests/kernel/run.sh
script_usage="Usage: tests/kernel/run.sh [--build DIR] [--list] [SCENARIO...]
Runs the kernel tier's scenarios (all by default) in a virtual machine booting
Debian's kernel, against the build tree DIR (default build/release).
  --build DIR  the build tree to test
  --list       print the scenarios' names and exit
  --help       show this help and exit
  --version    show the version and exit
Exit status 0: all passed; 1: a scenario failed; 77: this machine cannot run
the tier (the reason is printed). Logs: DIR/kernel-tier/logs/."
source "$root/tools/lib/command_line.sh"

while [ $# -gt 0 ]; do
  case $1 in
    --build) [ $# -ge 2 ] || refuse_command_line "option '--build' needs a value (DIR)"
             build=$(cd "$2" && pwd) || refuse_command_line "no build tree $2"; shift 2 ;;
    --list) printf '%s\n' "${ALL_SCENARIOS[@]}"; exit 0 ;;
    --help) print_usage; exit 0 ;;
    --version) print_version; exit 0 ;;
    -?*) refuse_command_line "unknown option '$1'" ;;
    *) break ;;
  esac
done
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${ALL_SCENARIOS[@]}")
for s in "${wanted[@]}"; do
  [[ " ${ALL_SCENARIOS[*]} " == *" $s "* ]] || refuse_command_line "unknown scenario '$s' (see --list)"
done

skip() { echo "kernel tier skipped: $*"; exit 77; }
[ "$(uname -m)" = x86_64 ] || skip "this is not an x86-64 machine"
[ "$(id -u)" -eq 0 ] || skip "it needs root (the VM reads the whole root file system over 9p)"
command -v qemu-system-x86_64 > /dev/null || skip "qemu-system-x86_64 is missing (Debian package qemu-system-x86)"
busybox=/bin/busybox
[ -x $busybox ] && ! ldd $busybox > /dev/null 2>&1 || skip "no static busybox (Debian package busybox-static)"
for tool in mosquitto mosquitto_sub candump cansend gpioset setpriv cpio modprobe depmod; do
  command -v $tool > /dev/null || skip "$tool is missing (tools/install-deps.sh installs it)"
done
for program in obd-agent ecu-sim; do
  [ -x "$build/bin/$program" ] || skip "no $program in $build/bin: build the tree first"
done

if [ -n "${QUARN_KERNEL_CACHE:-}" ]; then cache=$QUARN_KERNEL_CACHE
else cache=/var/cache/quarn-kernel-tier; fi
set +e
kernel=$("$here/prepare-kernel.sh" "$cache" | tail -n 1)
rc=$?
set -e
[ $rc -eq 3 ] && skip "the kernel packages are neither cached in $cache nor reachable"
[ $rc -eq 0 ] || { echo "kernel tier: preparing the kernel failed" >&2; exit 1; }
release=$(basename "$kernel")

tier=$build/kernel-tier
rm -rf "$tier/initramfs" "$tier/share"
mkdir -p "$tier/initramfs/bin" "$tier/share/logs"

# The first stage: busybox, the modules that reach the host's root, /init.
cp $busybox "$tier/initramfs/bin/busybox"
ln -s busybox "$tier/initramfs/bin/sh"
: > "$tier/initramfs/modules.list"
for m in virtio_pci 9p 9pnet_virtio overlay; do
  modprobe -d "$kernel" -S "$release" --show-depends $m | awk '$1 == "insmod" {print $2}' |
    while read -r path; do
      name=$(basename "$path")
      grep -qx "$name" "$tier/initramfs/modules.list" && continue
      cp "$path" "$tier/initramfs/$name"
      echo "$name" >> "$tier/initramfs/modules.list"
    done
done
cp "$here/vm-init.sh" "$tier/initramfs/init"
chmod +x "$tier/initramfs/init"
(cd "$tier/initramfs" && find . | cpio -o -H newc --quiet | gzip -1) > "$tier/initramfs.cpio.gz"

# What the second stage runs once the overlay root is up.
cat > "$tier/share/start.sh" <<START
exec /bin/bash "$here/vm-main.sh" "$build" "$kernel" ${wanted[*]}
START

echo "kernel tier: booting $release for: ${wanted[*]}"
started=$(date +%s)
# Bounded: every scenario waits with its own limits; this is the last guard.
set +e
timeout --foreground 1500 qemu-system-x86_64 \
  -accel tcg,thread=multi -cpu max -smp 2 -m 2048 \
  -nographic -no-reboot -nic none -monitor none -serial stdio \
  -kernel "$kernel/vmlinuz" -initrd "$tier/initramfs.cpio.gz" \
  -append "console=ttyS0 cryptomgr.notests quiet loglevel=3 panic=-1 tsc=reliable" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs local,path="$tier/share",mount_tag=tier,security_model=none \
  -object can-bus,id=canbus0 \
  -device kvaser_pci,canbus=canbus0 -device kvaser_pci,canbus=canbus0 \
  < /dev/null > "$tier/share/logs/console.log" 2>&1
qemu_rc=$?
set -e
elapsed=$(( $(date +%s) - started ))
rm -rf "$tier/logs"
mv "$tier/share/logs" "$tier/logs"
results=$tier/logs/results
echo "kernel tier: VM ran ${elapsed}s (qemu status $qemu_rc); logs in $tier/logs"
if [ ! -f "$results" ]; then
  echo "kernel tier: the VM left no results; the console's end:" >&2
  tail -n 40 "$tier/logs/console.log" >&2
  exit 1
fi
cat "$results"
passed=$(grep -c '^PASS ' "$results" || true)
failed=$(grep -c '^FAIL ' "$results" || true)
missing=0
for s in "${wanted[@]}"; do grep -q "^\(PASS\|FAIL\) $s\b" "$results" || missing=$((missing + 1)); done
echo "kernel tier: $passed passed, $((failed + missing)) failed"
[ "$failed" -eq 0 ] && [ "$missing" -eq 0 ]
