# Sourced by the benchmark scripts after their command line is read: re-runs
# the script in private namespaces (its own broker port, bus and
# /opt/quarn/configs), like the system scenarios, then gives it a work folder
# ($work) and stops every process it put in $pids when it ends.
#   bench_sandbox SCRIPT BUILD_DIR
bench_sandbox() {
  if [ "${OBD_SANDBOX_INSIDE:-}" != 1 ]; then
    exec "$root/tests/system/sandbox.sh" "$1" "$2"
  fi
  work=$(mktemp -d)
  configs=/opt/quarn/configs
  pids=()
  trap bench_stop EXIT
}

bench_stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
