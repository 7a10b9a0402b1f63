#!/usr/bin/env bash
# The headless runner on 10,000 spins (spin tap, 2 ticks, stop tap, 20 ticks): wall time and
# peak memory. Usage: bench/spins.sh path/to/roleta
set -euo pipefail
bin=${1:?path to the roleta binary}
script=$(mktemp)
trap 'rm -f "$script"' EXIT
{
  echo "tick 2"
  echo "tap inicio"
  for ((i = 0; i < 10000; i++)); do
    printf 'tap roleta1/bnt_play\ntick 2\ntap roleta1/bnt_pause\ntick 20\n'
  done
  echo "dump roleta1"
} >"$script"
SDL_AUDIODRIVER=dummy /usr/bin/time -f 'wall %e s, peak memory %M KiB' \
  "$bin" --script "$script" --headless --seed 1 --data-dir "$(mktemp -d)" >/dev/null
