#!/usr/bin/env bash
# The figures that need a real window, under a private Xvfb: the time from process start to the
# first drawn frame, and the peak memory of the game against a bare SDL2 program that opens a
# 720 x 1280 window and draws one texture. Usage: bench/window_figures.sh BUILD_DIR
set -euo pipefail
build=${1:?the build folder, e.g. build/test}
game=$build/roleta
bare=$build/bench/roleta_bare_sdl
startup=$build/bench/roleta_startup_bench
work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")" SDL_AUDIODRIVER=dummy

"$startup" --benchmark_repetitions=1

# A whole visit: start screen, both modes, spins and stops, the menu, the custom wheel.
{
  echo "tick 2"
  echo "tap inicio"
  echo "tick 2"
  for _ in 1 2 3; do printf 'tap roleta1/bnt_play\ntick 30\ntap roleta1/bnt_pause\ntick 40\n'; done
  printf 'tap setas01/prox\ntick 2\n'
  for _ in 1 2 3; do printf 'tap roleta1/bnt_play2\ntick 30\ntap roleta1/bnt_pause2\ntick 40\n'; done
  printf 'tap setas01/prox\ntick 2\ntap MenuMas/voltando\ntick 10\ntap MenuMas/voltando\ntick 2\n'
  printf 'tap vlt\ntick 10\ntap roletaEdite/playEdite\ntick 30\ntap roletaEdite/pauseEdite\ntick 60\n'
  echo "exit"
} >"$work/visit.txt"
mkdir "$work/data"
bareKiB=$(/usr/bin/time -f %M "$bare" 2>&1 >/dev/null | tail -1)
gameKiB=$(/usr/bin/time -f %M "$game" --script "$work/visit.txt" --seed 1 --data-dir "$work/data" \
  2>&1 >/dev/null | tail -1)
echo "peak memory: bare SDL2 window $bareKiB KiB, game $gameKiB KiB," \
  "ratio $(awk "BEGIN { printf \"%.2f\", $gameKiB / $bareKiB }")"
