#!/bin/bash
# Runs inside the throw-away root that test-package-chroot.sh prepared, with
# the package installed, in a network namespace of its own. Starts the
# services as their units say (no systemd runs in a chroot) and checks what a
# fresh machine gets. Prints one line per check and "N passed, N failed".
set -uo pipefail
# Copied alone into the root, so its command line is handled here.
case "${1:-}" in
  --help) echo "Usage: chroot-checks.sh
Checks an installed quarn-obd package inside a prepared root (run by
tools/cross/test-package-chroot.sh)."; exit 0 ;;
  --version)
    echo "chroot-checks.sh (Quarn OBD-II diagnostic unit) $(dpkg-query -W -f='${Version}' quarn-obd 2>/dev/null || echo unknown)"
    exit 0 ;;
  "") ;;
  *) echo "chroot-checks.sh: unexpected argument '$1'" >&2; echo "Usage: chroot-checks.sh" >&2; exit 2 ;;
esac

user=quarn
export configs=/opt/quarn/configs
units=/usr/lib/systemd/system
passed=0
failed=0
pids=()

check() {
  local what=$1; shift
  if "$@" >/tmp/check.out 2>&1; then
    passed=$((passed + 1)); echo "ok   $what"
  else
    failed=$((failed + 1)); echo "FAIL $what"; sed 's/^/     | /' /tmp/check.out | tail -15
  fi
}
refuse() { ! "$@"; }

# Waits up to $1 seconds for a command to succeed, checking every 0.1 s.
wait_until() {
  local bound=$1; shift
  local tries=$((bound * 10))
  while [ $tries -gt 0 ]; do
    "$@" && return 0
    sleep 0.1; tries=$((tries - 1))
  done
  "$@"
}

unit_value() { sed -n "s/^$2=//p" "$units/$1" | head -1; }
unit_values() { sed -n "s/^$2=//p" "$units/$1"; }

# Starts a service the way systemd would: its ExecStartPre commands, its
# RuntimeDirectory, then ExecStart as its User, in its WorkingDirectory,
# with its Environment; extra NAME=value words override the unit's.
start_unit() {
  local unit=$1; shift
  local -a env as_user=()
  local pre dir exec run_user runtime
  while read -r pre; do
    [ -n "$pre" ] && ${pre#-}
  done < <(unit_values "$unit" ExecStartPre)
  mapfile -t env < <(unit_values "$unit" Environment)
  dir=$(unit_value "$unit" WorkingDirectory)
  exec=$(unit_value "$unit" ExecStart)
  run_user=$(unit_value "$unit" User)
  runtime=$(unit_value "$unit" RuntimeDirectory)
  if [ -n "$runtime" ]; then
    install -d -m 0700 -o "${run_user:-root}" /run/"$runtime"
  fi
  [ -n "$run_user" ] && as_user=(runuser -u "$run_user" --)
  (cd "${dir:-/}" && exec "${as_user[@]}" env "${env[@]}" "$@" $exec) \
    > /tmp/"$unit".log 2>&1 &
  pids+=($!)
}
stop_all() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; wait 2>/dev/null; pids=(); }
trap stop_all EXIT

echo "-- user, groups, files"
check "service user exists as a system user without login" \
  bash -c "getent passwd $user | awk -F: '\$3 < 1000 && \$7 ~ /nologin/' | grep -q ."
check "service user is in the gpio group" bash -c "id -nG $user | tr ' ' '\n' | grep -qx gpio"
check "programs installed" test -x /usr/bin/obd-agent -a -x /usr/bin/diag-panel
check "configuration folder belongs to the service user" \
  bash -c "[ \"\$(stat -c %U $configs)\" = $user ]"
check "broker listener configured" grep -qx 'listener 1883 127.0.0.1' /etc/mosquitto/conf.d/obd.conf
check "sudoers drop-in is root's, mode 0440" \
  bash -c '[ "$(stat -c %U:%a /etc/sudoers.d/obd-agent)" = root:440 ]'
check "udev rule gives the GPIO chips to the gpio group" \
  grep -q 'GROUP="gpio"' /usr/lib/udev/rules.d/60-obd-gpio.rules
for unit in obd-agent.service diag-panel.service; do
  check "$unit enabled" test -L /etc/systemd/system/multi-user.target.wants/$unit
done
check "unit files pass systemd-analyze verify" \
  bash -c "systemd-analyze verify $units/obd-agent.service $units/diag-panel.service 2>&1 \
           | grep -v -e 'sys-subsystem-net-devices-can0.device' -e '^$' | grep . && exit 1 || exit 0"
if [ -f $configs/default_config/default_config.json ]; then
  check "config.json created from the factory copy, owned by the service user" \
    bash -c "cmp $configs/config.json $configs/default_config/default_config.json \
             && [ \"\$(stat -c %U $configs/config.json)\" = $user ]"
else
  echo "note no factory copy in this build: config.json not expected"
fi
check "panel working directory exists" test -d "$(unit_value diag-panel.service WorkingDirectory)"

echo "-- sudo: exactly the three can0 command forms"
check "sudoers syntax" visudo -c -q
allowed=(
  "ip link set can0 down"
  "ip link set can0 up"
  "ip link set can0 up type can bitrate 500000"
  "ip link set can0 up type can bitrate 250000"
  "ip link set can0 up type can bitrate 1000000"
)
refused=(
  "ip link set can0 up type can bitrate"
  "ip link set can0 up type can bitrate 500000 restart-ms 100"
  "ip link set can0 up type can bitrate 5e5"
  "ip link set can0 up type can bitrate -1"
  "ip link set can0 up type can bitrate 500000 name eth0"
  "ip link set can1 up"
  "ip link set can0 down name eth0"
  "ip link set eth0 down"
  "ip link delete can0"
  "ip addr add 10.0.0.1/24 dev can0"
  "ip -batch /tmp/anything"
  "sh -c id"
  "id"
)
for cmd in "${allowed[@]}"; do
  check "allowed without password: $cmd" runuser -u $user -- sudo -n -l $cmd
done
for cmd in "${refused[@]}"; do
  check "refused: $cmd" refuse runuser -u $user -- sudo -n -l $cmd
done

echo "-- services, started as their units say"
ip link set lo up
start_unit mosquitto.service
listening() { ss -ltnH | grep -q ':1883 '; }
check "broker listening" wait_until 10 listening
check "broker on the loopback address only" \
  bash -c "ss -ltnH | awk '\$4 ~ /:1883\$/ {print \$4}' | grep -vx '127.0.0.1:1883' | grep . && exit 1 || exit 0"
connected_clients() { grep -c 'New client connected from 127.0.0.1' /var/log/mosquitto/mosquitto.log 2>/dev/null || true; }

start_unit obd-agent.service
agent_connected() { [ "$(connected_clients)" -ge 1 ]; }
check "obd-agent connects to the broker" wait_until 20 agent_connected
check "obd-agent still running" kill -0 "${pids[1]}"
check "obd-agent's sudo calls are not refused" \
  bash -c "! grep -E 'sudo: |is not allowed|password is required' /tmp/obd-agent.service.log"

# No screen here: the panel runs on the offscreen platform instead of eglfs.
start_unit diag-panel.service QT_QPA_PLATFORM=offscreen
panel_connected() { [ "$(connected_clients)" -ge 2 ]; }
wait_until 20 panel_connected || true
check "diag-panel still running" kill -0 "${pids[2]}"
panel_connected && echo "note diag-panel connected to the broker" \
  || echo "note diag-panel did not connect to the broker"
stop_all
sed 's/^/     agent | /' /tmp/obd-agent.service.log | head -15

echo "-- files the system or the user wrote survive reinstall and cmake --install"
for f in config.json log.json ecu_info.json; do
  printf '{"kept": "%s"}\n' "$f" > $configs/$f
done
kept() { for f in config.json log.json ecu_info.json; do
           grep -q "\"kept\": \"$f\"" $configs/$f || return 1; done; }
check "package reinstall keeps them" \
  bash -c "dpkg -i /tmp/quarn-obd.deb && $(declare -f kept); kept"
if [ -n "${OBD_BUILD_TREE:-}" ] && [ -f "$OBD_BUILD_TREE/cmake_install.cmake" ]; then
  check "cmake --install keeps them" \
    bash -c "cmake --install '$OBD_BUILD_TREE' >/dev/null && $(declare -f kept); kept"
  if [ -f $configs/default_config/default_config.json ]; then
    rm $configs/config.json
    check "cmake --install creates a missing config.json from the factory copy" \
      bash -c "cmake --install '$OBD_BUILD_TREE' >/dev/null \
               && cmp $configs/config.json $configs/default_config/default_config.json"
  fi
fi

echo "-- removal"
check "remove keeps the login file; purge deletes it and the sudo rule" \
  bash -c "apt-get remove -y -qq quarn-obd >/dev/null && test -f $configs/log.json \
           && apt-get purge -y -qq quarn-obd >/dev/null && ! test -e $configs/log.json \
           && ! test -e /etc/sudoers.d/obd-agent"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
