#!/usr/bin/env bash
# Checks that every include between the agent's and the panel's libraries
# runs one way, down the layers below: a file may include headers of its own
# folder, of a lower layer and of common/, never of its own layer's other
# folders (sideways) or of a layer above. Prints each wrong-way include
# (file:line: folder -> folder) and exits 1 if there is any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
script_name=tools/check-include-layers.sh
script_usage="Usage: tools/check-include-layers.sh
Checks that the includes between the agent's and the panel's libraries run
one way down their layers (docs/architecture.md); prints each one that does
not and exits 1 if there is any.
  --help      show this help and exit
  --version   show the version and exit"
source "$root/tools/lib/command_line.sh"
plain_command_line 0 "$@"

# Folder -> layer, lowest first. common/ is below both programs.
declare -A layer=(
  [common]=0
  [agent/ground]=1 [agent/bus]=2 [agent/relays]=2 [agent/messaging]=2 [agent/obd]=3 [agent/core]=4
  [panel/base]=1 [panel/widgets]=2 [panel/pages]=3 [panel/shell]=4
)

wrong=0
cd "$root"
while IFS=: read -r file line text; do
  from=${file%/*}
  to=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"(([a-z]+\/)?[a-z_]+)\/[^"]*".*/\1/' <<< "$text")
  [ "$to" = "$from" ] && continue
  [ -n "${layer[$to]:-}" ] || continue   # not one of the layered folders
  if [ "${layer[$to]}" -ge "${layer[$from]}" ]; then
    echo "$file:$line: $from -> $to"
    wrong=1
  fi
done < <(for folder in "${!layer[@]}"; do
           [ -d "$folder" ] || continue
           grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder"/*.h "$folder"/*.cpp "$folder"/*.c 2>/dev/null || true
         done)
[ $wrong -eq 0 ] && echo "Includes run one way down the layers."
exit $wrong
