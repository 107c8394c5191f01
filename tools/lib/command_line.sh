# The command line of the unit's shell scripts, sourced by each of them:
# --help prints the usage on standard output, --version the product version,
# both exit 0; an option the script does not know prints the usage on
# standard error and exits 2. Before sourcing, a script sets
#   script_name   its name as the user types it ("run.sh")
#   script_usage  its usage text (first line "Usage: ...")

_command_line_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The project's version, as CMake builds it into the programs.
product_version() {
  sed -n 's/^project(quarn_obd VERSION \([0-9][0-9.]*\).*/\1/p' "$_command_line_root/CMakeLists.txt"
}

print_usage() { printf '%s\n' "$script_usage"; }
print_version() { echo "$script_name (Quarn OBD-II diagnostic unit) $(product_version)"; }

# refuse_command_line WHY: ends the script with the usage on standard error.
refuse_command_line() {
  echo "$script_name: $1" >&2
  print_usage >&2
  exit 2
}

# For scripts without options of their own: answers --help and --version,
# refuses any other word starting with "-" and more than MAX arguments.
#   plain_command_line MAX "$@"
# With MAX "passthrough", only the first argument is looked at: what follows
# it belongs to another program (build.sh DIR [cmake options...]).
plain_command_line() {
  local max=$1 count=0 word; shift
  for word in "$@"; do
    case "$word" in
      --help) print_usage; exit 0 ;;
      --version) print_version; exit 0 ;;
      -?*) refuse_command_line "unknown option '$word'" ;;
    esac
    count=$((count + 1))
    [ "$max" = passthrough ] && return 0
    [ "$count" -le "$max" ] || refuse_command_line "unexpected argument '$word'"
  done
}
