#!/bin/bash
# Second stage of the kernel tier's VM: this machine's root (read-only, under
# a tmpfs overlay) on Debian's kernel. Installs the build tree as the package
# would, loads the CAN and gpio-sim modules, then runs the scenarios named on
# the command line and powers the VM off.
#   vm-main.sh BUILD_DIR KERNEL_DIR SCENARIO...
set -uo pipefail
build=$1 kernel=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export LC_ALL=C
share=/kernel-tier
logs=$share/logs
results=$logs/results
: > "$results"

finish() {
  sync
  echo "vm-main: done" > /dev/console
  echo o > /proc/sysrq-trigger 2>/dev/null
  poweroff -f
}
trap finish EXIT

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
# devtmpfs has no /dev/fd and /dev/std*, which udev makes on a real system;
# bash's process substitution needs them.
ln -sfn /proc/self/fd /dev/fd
ln -sfn /proc/self/fd/0 /dev/stdin
ln -sfn /proc/self/fd/1 /dev/stdout
ln -sfn /proc/self/fd/2 /dev/stderr
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
chmod 1777 /tmp
mount -t tracefs tracefs /sys/kernel/tracing
mount -t debugfs debugfs /sys/kernel/debug
hostname "$(cat /etc/hostname)"
ip link set lo up

exec 3>> "$logs/vm-main.log"
say() { echo "$(date +%T) $*" >&3; }
fatal() { say "set-up failed: $*"; echo "FAIL setup: $*" >> "$results"; exit 1; }

say "kernel $(uname -r)"
modprobe -d "$kernel" can_raw || fatal "can_raw"
modprobe -d "$kernel" kvaser_pci || fatal "kvaser_pci"
modprobe -d "$kernel" gpio-sim || fatal "gpio-sim"
mount -t configfs configfs /sys/kernel/config || fatal "configfs"
[ -e /sys/class/net/can0 ] && [ -e /sys/class/net/can1 ] || fatal "no can0 and can1"

# The system as the package leaves it: files in place, then its postinst.
cmake --install "$build" > "$logs/install.log" 2>&1 || fatal "cmake --install"
"$build/packaging/debian/postinst" configure >> "$logs/install.log" 2>&1 || fatal "postinst"

source "$here/vm-lib.sh"
source "$here/vm-scenarios.sh"

setup_gpio_sim || fatal "gpio-sim banks"
start_broker || fatal "mosquitto"
ip link set can1 up type can bitrate 500000 || fatal "can1 up"

run_scenarios "$@"
