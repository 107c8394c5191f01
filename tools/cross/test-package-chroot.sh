#!/usr/bin/env bash
# Installs the amd64 package into a throw-away Debian 12 root (debootstrap)
# and checks it there as on a fresh machine: the service users and their
# groups, the files and their owners, the broker's logins and ACL, the
# agent's one capability, the units' sandboxes (systemd-analyze verify and security), the
# services started the way their units say and logged in at the broker, and
# that neither a reinstall nor `cmake --install` overwrites config.json,
# log.json, ecu_info.json or the broker logins.
#   tools/cross/test-package-chroot.sh [PACKAGE.deb]
# On demand (a few minutes, needs the Debian mirror): not part of ctest.
# Needs root (chroot, mounts, namespaces). The base root is kept in
# build/chroot/base.tar for the next run; each run unpacks a fresh copy.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
script_name=tools/cross/test-package-chroot.sh
script_usage="Usage: tools/cross/test-package-chroot.sh [PACKAGE.deb]
Installs the amd64 package (built first when none is given) into a throw-away
Debian 12 root and checks it there as on a fresh machine. Needs root.
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line 1 "$@"
work=$root/build/chroot
target=$work/root
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
build=$root/build/package-amd64

if [ "${OBD_CHROOT_INSIDE:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "test-package-chroot: needs root (chroot, mounts)" >&2
    exit 1
  fi
  cd "$root"
  deb=${1:-}
  if [ -z "$deb" ]; then
    tools/cross/package.sh amd64 "$build" >/dev/null
    deb=$(ls "$build"/packages/quarn-obd_*_amd64.deb)
  fi
  command -v debootstrap >/dev/null || {
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
  }
  mkdir -p "$work"
  if [ ! -f "$work/base.tar" ]; then
    rm -rf "$work/base-new"
    debootstrap --variant=minbase --include=systemd,systemd-sysv bookworm \
      "$work/base-new" "$mirror" > "$work/debootstrap.log" 2>&1 \
      || { tail -20 "$work/debootstrap.log"; exit 1; }
    tar -C "$work/base-new" -cf "$work/base.tar" .
    rm -rf "$work/base-new"
  fi
  rm -rf "$target"
  mkdir -p "$target"
  tar -C "$target" -xf "$work/base.tar"
  cp "$deb" "$target/tmp/quarn-obd.deb"
  cp "$root/tools/cross/chroot-checks.sh" "$target/tmp/chroot-checks.sh"
  export OBD_CHROOT_INSIDE=1 OBD_BUILD_TREE=$build
  exec unshare --mount --pid --fork --kill-child -- "$0"
fi

# Inside private mount and pid namespaces: nothing below outlives the test
# or shows in the host's mount table.
mount --make-rprivate /
mount -t proc proc "$target/proc"
mount --bind /dev "$target/dev"
mount --bind /sys "$target/sys"
mount -t tmpfs tmpfs "$target/run"
cp /etc/resolv.conf "$target/etc/resolv.conf"
# The root shares the host's name (same UTS namespace); a Debian system
# resolves its own name locally.
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" > "$target/etc/hosts"
# The build tree at its own path, for `cmake --install` inside the root.
mkdir -p "$target$root"
mount --bind "$root" "$target$root"

cat > "$target/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
EOF
# As in any chroot: packages must not start services of their own.
printf '#!/bin/sh\nexit 101\n' > "$target/usr/sbin/policy-rc.d"
chmod 0755 "$target/usr/sbin/policy-rc.d"

in_root() { chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

# mosquitto-clients, cmake and iproute2 (ip, ss) are the checks' own tools.
echo "== installing the package and its dependencies"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  /tmp/quarn-obd.deb mosquitto-clients cmake iproute2 > "$work/apt.log" 2>&1 \
  || { tail -30 "$work/apt.log"; exit 1; }

echo "== checks (own network namespace: loopback only)"
exec unshare --net -- chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root OBD_BUILD_TREE="$OBD_BUILD_TREE" OBD_SOURCE_TREE="$root" /bin/bash /tmp/chroot-checks.sh
