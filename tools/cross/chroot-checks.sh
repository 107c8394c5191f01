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

agent=obd-agent
panel=diag-panel
update=obd-update
shared=quarn
export configs=/opt/quarn/configs
logins=/etc/quarn/mqtt
units=/usr/lib/systemd/system
broker_log=/var/log/mosquitto/mosquitto.log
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
# RuntimeDirectory and CacheDirectory, then ExecStart as its User, in its
# WorkingDirectory, with its Environment; extra NAME=value words override the
# unit's.
start_unit() {
  local unit=$1; shift
  local -a env as_user=()
  local pre dir exec run_user runtime cache
  while read -r pre; do
    [ -n "$pre" ] && ${pre#-}
  done < <(unit_values "$unit" ExecStartPre)
  mapfile -t env < <(unit_values "$unit" Environment)
  dir=$(unit_value "$unit" WorkingDirectory)
  exec=$(unit_value "$unit" ExecStart)
  run_user=$(unit_value "$unit" User)
  runtime=$(unit_value "$unit" RuntimeDirectory)
  cache=$(unit_value "$unit" CacheDirectory)
  if [ -n "$runtime" ]; then
    install -d -m 0700 -o "${run_user:-root}" /run/"$runtime"
  fi
  if [ -n "$cache" ]; then
    install -d -m 0700 -o "${run_user:-root}" /var/cache/"$cache"
  fi
  [ -n "$run_user" ] && as_user=(runuser -u "$run_user" --)
  (cd "${dir:-/}" && exec "${as_user[@]}" env "${env[@]}" "$@" $exec) \
    > /tmp/"$unit".log 2>&1 &
  pids+=($!)
}
stop_all() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; wait 2>/dev/null; pids=(); }
trap stop_all EXIT

owner_mode() { [ "$(stat -c %U:%G:%a "$1")" = "$2" ]; }
in_group() { id -nG "$1" | tr ' ' '\n' | grep -qx "$2"; }
config_line() { grep -qx "$1" /etc/mosquitto/conf.d/obd.conf; }
login_field() { sed -n "s/^$2=//p" "$logins/$1.login"; }
all_passwords() { sed -n 's/^password=//p' "$logins"/*.login; }
# No login password in any of the files given.
no_password_in() { ! grep -q -F -f <(all_passwords) "$@"; }

echo "-- users, groups, files"
for u in $agent $panel $update; do
  check "$u exists as a system user without login" \
    bash -c "getent passwd $u | awk -F: '\$3 < 1000 && \$7 ~ /nologin/' | grep -q ."
done
check "$agent is in the groups gpio and $shared" \
  bash -c "$(declare -f in_group); in_group $agent gpio && in_group $agent $shared"
check "$panel is in $shared but not in gpio" \
  bash -c "$(declare -f in_group); in_group $panel $shared && ! in_group $panel gpio"
check "$update is in neither" \
  bash -c "$(declare -f in_group); ! in_group $update gpio && ! in_group $update $shared"
check "programs installed" test -x /usr/bin/obd-agent -a -x /usr/bin/diag-panel
check "configuration folder: root:$shared, group-writable, new files take its group" \
  owner_mode $configs root:$shared:2775
check "broker listener on the loopback address" config_line 'listener 1883 127.0.0.1'
check "broker refuses anonymous clients" config_line 'allow_anonymous false'
check "broker checks the password file and the ACL" \
  bash -c "$(declare -f config_line); config_line 'password_file /etc/mosquitto/quarn/passwd' \
           && config_line 'acl_file /etc/mosquitto/quarn/acl'"
check "no sudoers drop-in: the agent sets can0 up through netlink itself" \
  refuse test -e /etc/sudoers.d/obd-agent
only_net_admin() {
  [ "$(unit_value obd-agent.service AmbientCapabilities)" = CAP_NET_ADMIN ] &&
    [ "$(unit_value obd-agent.service CapabilityBoundingSet)" = CAP_NET_ADMIN ] &&
    [ "$(unit_value obd-agent.service NoNewPrivileges)" = yes ]
}
check "the agent's one capability is CAP_NET_ADMIN, ambient, and it cannot gain more" only_net_admin
relay_rule='SUBSYSTEM=="gpio", KERNEL=="gpiochip0|gpiochip3|gpiochip4", GROUP="gpio", MODE="0660"'
check "udev rule gives the gpio group the three relay chips and nothing else" \
  test "$(grep -v -e '^#' -e '^$' /usr/lib/udev/rules.d/60-obd-gpio.rules)" = "$relay_rule"
for unit in obd-agent.service diag-panel.service; do
  check "$unit enabled" test -L /etc/systemd/system/multi-user.target.wants/$unit
done
panel_units="$units/diag-panel.service $units/diag-panel-console.service $units/diag-panel-failed.service"
check "unit files pass systemd-analyze verify" \
  bash -c "systemd-analyze verify $units/obd-agent.service $panel_units 2>&1 \
           | grep -v -e 'sys-subsystem-net-devices-can0.device' -e '^$' | grep . && exit 1 || exit 0"
if [ -f $configs/default_config/default_config.json ]; then
  check "config.json created from the factory copy" \
    cmp $configs/config.json $configs/default_config/default_config.json
  check "config.json is the panel's, writable by the group" \
    owner_mode $configs/config.json $panel:$shared:664
else
  echo "note no factory copy in this build: config.json not expected"
fi
check "panel working directory exists" test -d "$(unit_value diag-panel.service WorkingDirectory)"
# A panel that fails at once restarts after RestartSec, and a start on the
# board takes up to 3 s: StartLimitBurst such cycles must fit in the
# interval, or the limit never stops the restarts.
start_limit_trips() {
  local pause burst interval
  pause=$(unit_value diag-panel.service RestartSec)
  burst=$(unit_value diag-panel.service StartLimitBurst)
  interval=$(unit_value diag-panel.service StartLimitIntervalSec)
  [ -n "$pause" ] && [ -n "$burst" ] && [ -n "$interval" ] &&
    [ $((burst * (pause + 3))) -lt "$interval" ] &&
    [ "$(unit_value diag-panel.service OnFailure)" = diag-panel-failed.service ]
}
check "the panel's start limit trips for a panel that cannot start, and the screen says so" start_limit_trips
check "the console cursor is hidden under the panel" \
  bash -c "grep -qx 'Wants=diag-panel-console.service' $units/diag-panel.service \
           && grep -qx 'TTYPath=/dev/tty1' $units/diag-panel-console.service"

echo "-- service sandboxes (systemd-analyze security: exposure out of 10)"
exposure() { systemd-analyze security --offline=yes "$@" 2>/dev/null \
               | sed -n 's/^→ Overall exposure level for [^:]*: //p'; }
echo "note obd-agent.service: $(exposure $units/obd-agent.service)"
echo "note diag-panel.service: $(exposure $units/diag-panel.service)"
for unit in diag-panel.service diag-panel-console.service diag-panel-failed.service; do
  check "$unit exposure OK or better (4.9 at most)" \
    systemd-analyze security --offline=yes --threshold=49 $units/$unit
done
check "obd-agent.service exposure OK or better (4.9 at most)" \
  systemd-analyze security --offline=yes --threshold=49 $units/obd-agent.service

echo "-- broker logins"
for u in $agent $panel $update; do
  check "$u.login is $u's own, mode 0400" owner_mode $logins/$u.login $u:$u:400
  check "$u.login names $u" test "$(login_field $u username)" = $u
  check "$u.login holds a random password of 32 letters and digits" \
    bash -c "[[ '$(login_field $u password)' =~ ^[A-Za-z0-9]{32}$ ]]"
  check "$u reads its own login" runuser -u $u -- cat $logins/$u.login
done
check "the panel cannot read the agent's login" refuse runuser -u $panel -- cat $logins/$agent.login
check "the agent cannot read the panel's login" refuse runuser -u $agent -- cat $logins/$panel.login
check "obd-monitor.login is root's own, mode 0400" owner_mode $logins/obd-monitor.login root:root:400
check "the monitor's mosquitto_sub options are root's own, mode 0400" \
  owner_mode $logins/monitor/mosquitto_sub root:root:400
check "the monitor's options hold its login" \
  grep -qx -- "-P $(login_field obd-monitor password)" $logins/monitor/mosquitto_sub
check "the panel cannot read the monitor's login" refuse runuser -u $panel -- cat $logins/obd-monitor.login
check "four different passwords" test "$(all_passwords | sort -u | wc -l)" = 4
check "broker password file readable by the broker's group only" \
  owner_mode /etc/mosquitto/quarn/passwd root:mosquitto:640
check "broker password file holds the four users, hashed" \
  test "$(grep -c -E '^(obd-agent|diag-panel|obd-update|obd-monitor):[$]7[$]' /etc/mosquitto/quarn/passwd)" = 4
check "no password in the clear in the broker's files" \
  no_password_in /etc/mosquitto/quarn/passwd /etc/mosquitto/conf.d/obd.conf /etc/mosquitto/quarn/acl

echo "-- broker, started as its unit says"
ip link set lo up
start_unit mosquitto.service
listening() { ss -ltnH | grep -q ':1883 '; }
check "broker listening" wait_until 10 listening
check "broker on the loopback address only" \
  bash -c "ss -ltnH | awk '\$4 ~ /:1883\$/ {print \$4}' | grep -vx '127.0.0.1:1883' | grep . && exit 1 || exit 0"

# Clients of the checks, logged in as one of the services.
pub() { local who=$1; shift; mosquitto_pub -h 127.0.0.1 -u $who -P "$(login_field $who password)" "$@"; }
sub() { local who=$1; shift; mosquitto_sub -h 127.0.0.1 -u $who -P "$(login_field $who password)" "$@"; }
# (mosquitto_pub fails on the refusal: its output is taken whole first.)
refused_login() {
  local said
  said=$(mosquitto_pub -h 127.0.0.1 "$@" -t dt/ui_to_app/cmd -m x 2>&1)
  echo "$said"
  grep -q 'not authorised' <<< "$said"
}
check "anonymous client refused" refused_login
check "wrong password refused" refused_login -u $panel -P wrong-password
check "unknown user refused" refused_login -u intruder -P "$(login_field $panel password)"
# An MQTT 5 client is told when the broker drops its publish.
told_not_authorized() {
  local said
  said=$(pub "$1" -V mqttv5 -q 1 -t "$2" -m fake 2>&1)
  echo "$said"
  grep -q 'Not authorized' <<< "$said"
}
forbidden=(
  "$panel dt/app_to_ui/resp"    # a faked status word to the panel
  "$update dt/app_to_ui/resp"
  "$update dt/ui_to_app/cmd"    # relays switched by another service
  "$agent dt/ui_to_app/cmd"
  "$agent dt/fota_to_ui/resp"   # a faked update answer
  "$panel dt/fota_to_ui/resp"
  "obd-monitor dt/ui_to_app/cmd"  # watching sends nothing
  "obd-monitor dt/app_to_ui/resp"
)
for entry in "${forbidden[@]}"; do
  set -- $entry
  check "$1 may not publish on $2" told_not_authorized $1 $2
done
allowed_topics=(
  "$agent dt/app_to_ui/resp"
  "$panel dt/ui_to_app/cmd"
  "$panel dt/ui_to_fota/cmd"
  "$update dt/fota_to_ui/resp"
)
for entry in "${allowed_topics[@]}"; do
  set -- $entry
  check "$1 may publish on $2" refuse told_not_authorized $1 $2
done
# What is dropped never arrives: a lasting session of the panel's login
# subscribes (-E: ends once the broker has confirmed), both words are queued
# for it in publish order, and the first one it then receives is the agent's.
dropped_never_arrives() {
  sub $panel -c -i $panel -q 1 -t dt/app_to_ui/resp -E || return 1
  pub $update -q 1 -t dt/app_to_ui/resp -m fake
  pub $agent -q 1 -t dt/app_to_ui/resp -m real
  [ "$(sub $panel -c -i $panel -q 1 -t dt/app_to_ui/resp -C 1 -W 8)" = real ]
}
check "a dropped publish does not reach the reader" dropped_never_arrives

echo "-- services, started as their units say"
connections_as() { grep -c "New client connected from 127.0.0.1:[0-9]* as $1 .*u'$1')" $broker_log; }
more_connections_as() { [ "$(connections_as $1)" -gt "$2" ]; }
before=$(connections_as $agent)
start_unit obd-agent.service
check "obd-agent connects to the broker with its installed login" \
  wait_until 20 more_connections_as $agent "$before"
check "obd-agent logs in from its unit's login file" \
  grep -qx "INTR_MQTT_INFO : Broker login as $agent from $logins/$agent.login" /tmp/obd-agent.service.log
check "obd-agent subscribes" \
  wait_until 10 grep -qx "INTR_MQTT_INFO : successfully Subscribed topics" /tmp/obd-agent.service.log
check "obd-agent still running" kill -0 "${pids[1]}"
check "obd-agent runs no sudo" \
  bash -c "! grep -E 'sudo: |is not allowed|password is required' /tmp/obd-agent.service.log"

# No screen here: the panel runs on the offscreen platform instead of eglfs.
before=$(connections_as $panel)
start_unit diag-panel.service QT_QPA_PLATFORM=offscreen
check "diag-panel connects to the broker with its installed login" \
  wait_until 20 more_connections_as $panel "$before"
check "diag-panel logs in from its unit's login file" \
  wait_until 10 grep -qx "\[MQTT\] Broker login as $panel from $logins/$panel.login" /tmp/diag-panel.service.log
check "diag-panel is connected" \
  wait_until 10 grep -qx "\[MQTT\] Connected successfully to broker!" /tmp/diag-panel.service.log
check "diag-panel still running" kill -0 "${pids[2]}"
check "no password in the services' logs" \
  no_password_in /tmp/obd-agent.service.log /tmp/diag-panel.service.log $broker_log
# The panel's retained idle command, published under its login, waits for
# the agent's login (the agent stopped first: one connection per login).
kill "${pids[1]}" 2>/dev/null; wait "${pids[1]}" 2>/dev/null
retained_for_agent() {
  [ "$(sub $agent -t dt/ui_to_app/cmd --retained-only -C 1 -W 8)" = '{"TYP": 1, "CMD": 11}' ]
}
check "the panel's retained idle command reaches the agent's login" retained_for_agent
stop_all
sed 's/^/     agent | /' /tmp/obd-agent.service.log | head -15
sed 's/^/     panel | /' /tmp/diag-panel.service.log | head -8

echo "-- files the system or the user wrote survive reinstall and cmake --install"
for f in config.json log.json ecu_info.json; do
  printf '{"kept": "%s"}\n' "$f" > $configs/$f
done
kept() { for f in config.json log.json ecu_info.json; do
           grep -q "\"kept\": \"$f\"" $configs/$f || return 1; done; }
all_passwords > /tmp/passwords.before
check "package reinstall keeps them" \
  bash -c "dpkg -i /tmp/quarn-obd.deb && $(declare -f kept); kept"
# Written here by root, as by a service of an older version: the reinstall
# gives each file to the service that writes it.
check "package reinstall gives config.json and log.json to the panel, ecu_info.json to the agent" \
  bash -c "$(declare -f owner_mode); owner_mode $configs/config.json $panel:$shared:664 \
           && owner_mode $configs/log.json $panel:$shared:600 \
           && [ \"\$(stat -c %U:%G $configs/ecu_info.json)\" = $agent:$shared ]"
check "package reinstall keeps the broker logins" \
  bash -c "$(declare -f all_passwords); logins=$logins; all_passwords | cmp - /tmp/passwords.before"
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
check "remove keeps the login file and the broker logins" \
  bash -c "apt-get remove -y -qq quarn-obd >/dev/null && test -f $configs/log.json \
           && test -f $logins/$agent.login && test -f /etc/mosquitto/quarn/passwd"
check "purge deletes them and the broker's password file" \
  bash -c "apt-get purge -y -qq quarn-obd >/dev/null && ! test -e $configs/log.json \
           && ! test -e $logins \
           && ! test -e /etc/mosquitto/quarn/passwd"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
