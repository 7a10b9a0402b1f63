#!/usr/bin/env bash
# Takes the screenshots the metainfo names: NAME.script beside this file drives the game to the
# view, which is written to OUT/NAME.png, in English and with a fixed seed, so every run shows
# the same.
#   take.sh ROLETA OUT [DATA_DIR] [NAME...]   (no names: every script here)
# Without DATA_DIR the game keeps what the players type in its usual data folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=$1 out=$2 data=${3:-}
shift $(($# < 3 ? $# : 3))
names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  for script in "$here"/*.script; do names+=("$(basename "$script" .script)"); done
fi
mkdir -p "$out"
for name in "${names[@]}"; do
  [[ -f "$here/$name.script" ]] || { echo "take.sh: no script for the screenshot $name" >&2; exit 1; }
  { cat "$here/$name.script"; echo "screenshot $out/$name.png"; } |
    LANGUAGE=en "$game" --script - --headless --seed 4 ${data:+--data-dir "$data"} >/dev/null
done
