#!/usr/bin/env bash
# The headless runner on 1,000, 10,000 and 100,000 spins (spin tap, 2 ticks, stop tap, 20 ticks):
# wall time and peak memory, each beside the same runner started on a script that only exits
# (its start-up and resting memory), printed as ratios. Usage: bench/spins.sh path/to/roleta [COUNTS...]
set -euo pipefail
bin=${1:?path to the roleta binary}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 100000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# "wall seconds" "peak KiB" of one run of a script; the wall time read to the microsecond, as
# time(1) gives only hundredths and the start alone takes a few thousandths.
run() {
  rm -rf "$work/data" && mkdir "$work/data"
  local start=$EPOCHREALTIME
  SDL_AUDIODRIVER=dummy /usr/bin/time -f '%M' -o "$work/time" \
    "$bin" --script "$1" --headless --seed 1 --data-dir "$work/data" >/dev/null
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(cat "$work/time")"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
echo "exit" >"$work/empty.txt"
read -r refWall refPeak < <(run "$work/empty.txt")
echo "reference, start and exit: $refWall s, $refPeak KiB"
for n in "${counts[@]}"; do
  {
    echo "tick 2"
    echo "tap inicio"
    for ((i = 0; i < n; i++)); do
      printf 'tap roleta1/bnt_play\ntick 2\ntap roleta1/bnt_pause\ntick 20\n'
    done
    echo "dump roleta1"
  } >"$work/spins.txt"
  read -r wall peak < <(run "$work/spins.txt")
  echo "$n spins: $wall s wall ($(ratio "$wall" "$refWall") x the start alone)," \
    "peak memory $peak KiB ($(ratio "$peak" "$refPeak") x)"
done
