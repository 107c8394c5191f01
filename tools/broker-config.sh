#!/usr/bin/env bash
# Prints the broker configuration of a development or test broker: the
# product's (packaging/mosquitto/obd.conf) with the same listener, but open to
# anonymous clients instead of checking the logins and the ACL that the
# package makes on the board.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
script_name=tools/broker-config.sh
script_usage="Usage: tools/broker-config.sh
Prints the configuration of a development broker: the listener of
packaging/mosquitto/obd.conf, open to anonymous clients.
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line 0 "$@"

echo "# Development broker: packaging/mosquitto/obd.conf, anonymous clients allowed"
sed -e '/^#/d' -e '/^use_username_as_clientid /d' -e '/^password_file /d' -e '/^acl_file /d' \
    -e 's/^allow_anonymous .*/allow_anonymous true/' "$root/packaging/mosquitto/obd.conf"
