#!/usr/bin/env bash
# Prints the broker configuration of a development or test broker: the
# product's (packaging/mosquitto/obd.conf) with the same listener, but open to
# anonymous clients instead of checking the logins and the ACL that the
# package makes on the board.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
echo "# Development broker: packaging/mosquitto/obd.conf, anonymous clients allowed"
sed -e '/^#/d' -e '/^use_username_as_clientid /d' -e '/^password_file /d' -e '/^acl_file /d' \
    -e 's/^allow_anonymous .*/allow_anonymous true/' "$root/packaging/mosquitto/obd.conf"
