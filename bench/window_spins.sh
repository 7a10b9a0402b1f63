#!/usr/bin/env bash
# The window's peak memory over many spins (spin tap, 2 ticks, stop tap, 20 ticks), each count
# its own run of the script runner drawing every tick in a 720 x 1280 window under a private
# Xvfb, each printed beside the first count's: painted looks stay within their budget, so the
# peak stays flat however long the game is played.
#   bench/window_spins.sh BUILD_DIR [COUNTS...]      (COUNTS: 100 1000 10000)
set -euo pipefail
build=${1:?the build folder, e.g. build/test}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000 10000)
game=$(realpath "$build/roleta")
source "$(dirname "$0")/xvfb.sh"
first=
for n in "${counts[@]}"; do
  {
    printf 'tick 2\ntap inicio\ntick 30\n'
    for ((i = 0; i < n; ++i)); do printf 'tap roleta1/bnt_play\ntick 2\ntap roleta1/bnt_pause\ntick 20\n'; done
    echo exit
  } >"$work/script.txt"
  rm -rf "$work/data" && mkdir "$work/data"
  /usr/bin/time -f '%M %e' -o "$work/time" "$game" --script "$work/script.txt" --seed 1 \
    --data-dir "$work/data" >/dev/null
  read -r peak wall <"$work/time"
  first=${first:-$peak}
  echo "$n spins: peak memory $peak KiB ($(awk -v a="$peak" -v b="$first" 'BEGIN { printf "%.2f", a / b }') x" \
    "the first count's), $wall s"
done
