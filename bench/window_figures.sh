#!/usr/bin/env bash
# The figures that need a real window, under a private Xvfb whose screen holds a 720 x 1280
# window: the CPU the game uses over 10 s idle on the main screen, over 10 s spinning, over 10 s
# idle on a spin's result and over 10 s editing a slot's name on the custom wheel (a caret
# blinking), and its peak memory over a whole visit, each beside a bare SDL2 program that shows a
# whole 720 x 1280 picture 60 times a second in the same way (bench/bare_sdl.cpp); then the time
# from process start to the first frame. Each figure is printed as a ratio against its reference.
# The machine's pace drifts by a third within minutes, so spinning is measured in three rounds,
# each the bare program's 10 s (the game resting meanwhile) and then the game's, and the median
# of the rounds' ratios is the figure.
#   bench/window_figures.sh BUILD_DIR [cpu|gpu]
# "cpu" (the default) is how the game draws where OpenGL is a CPU rasteriser, as under Xvfb;
# "gpu" makes it use SDL's OpenGL renderer anyway (SDL_RENDER_DRIVER=opengl), with the bare
# program doing the same.
set -euo pipefail
build=${1:?the build folder, e.g. build/test}
way=${2:-cpu}
game=$(realpath "$build/roleta")
bare=$build/bench/roleta_bare_sdl
startup=$build/bench/roleta_startup_bench
seconds=10
source "$(dirname "$0")/xvfb.sh"
[ "$way" = gpu ] && export SDL_RENDER_DRIVER=opengl

# The nanoseconds each thread of a process has run so far, from the scheduler, a "tid ns" line
# each: /proc/PID/stat counts in hundredths of a second, as much as a resting game uses in 10 s.
threads() {
  for t in /proc/"$1"/task/*; do echo "${t##*/} $(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)"; done
}
# CPU seconds a second over the window between two such lists, of the threads alive at both
# ends (the game's sound device opens and closes a second or more outside each window).
perSecond() {
  join <(sort <<<"$1") <(sort <<<"$2") |
    awk -v s=$seconds '{ t += $3 - $2 } END { printf "%.5f", t / 1e9 / s }'
}
peak() { awk '/VmHWM/ { print $2 }' "/proc/$1/status"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0) ? a / b : 0 }'; }

# The bare program: its CPU over the same seconds (in bareCpu), and its peak memory (the
# highest of its runs, in barePeak).
barePeak=0
bareRun() {
  "$bare" "$way" $((seconds + 2)) &
  local pid=$!
  sleep 1
  local before
  before=$(threads $pid)
  sleep $seconds
  bareCpu=$(perSecond "$before" "$(threads $pid)")
  local p
  p=$(peak $pid)
  [ "$p" -gt "$barePeak" ] && barePeak=$p
  wait $pid
}

# The game in its own loop: the start button clicked, idle, then spinning from the space bar.
mkdir "$work/data"
"$game" --seed 1 --data-dir "$work/data" &
gamePid=$!
window=$(xdotool search --sync --onlyvisible --name '^Roleta$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# A click at (x, y) on the 720 x 1280 stage, letterboxed into the window.
click() {
  read -r x y < <(awk -v w="$WIDTH" -v h="$HEIGHT" -v x="$1" -v y="$2" 'BEGIN {
    s = (w / 720 < h / 1280) ? w / 720 : h / 1280
    printf "%d %d\n", (w - 720 * s) / 2 + x * s, (h - 1280 * s) / 2 + y * s }')
  xdotool mousemove --window "$window" "$x" "$y" click 1
}
sleep 1
click 360 1010  # the start button
sleep 3
before=$(threads $gamePid)
sleep $seconds
idleCpu=$(perSecond "$before" "$(threads $gamePid)")
# Each round: the bare program's window over the game's, then the game spinning; stopped, the
# wheel slows down and shows its result, and the game rests for the next round.
rounds=()
for _ in 1 2 3; do
  bareRun
  sleep 1
  xdotool key --window "$window" space
  sleep 1
  before=$(threads $gamePid)
  sleep $seconds
  spinCpu=$(perSecond "$before" "$(threads $gamePid)")
  rounds+=("$bareCpu $spinCpu $(ratio "$spinCpu" "$bareCpu")")
  xdotool key --window "$window" space
  sleep 6
done
# The median round by its ratio; its spinning CPU is what the other figures are set against.
read -r bareCpu spinCpu spinRatio < <(printf '%s\n' "${rounds[@]}" | sort -g -k3 |
  sed -n "$(((${#rounds[@]} + 1) / 2))p")
before=$(threads $gamePid)
sleep $seconds
afterCpu=$(perSecond "$before" "$(threads $gamePid)")
gamePeak=$(peak $gamePid)
# The custom wheel, its first slot's name being edited: only the caret blinks.
click 650 70    # the custom wheel's button
sleep 3
click 360 392   # the first slot's pencil
sleep 2
before=$(threads $gamePid)
sleep $seconds
caretCpu=$(perSecond "$before" "$(threads $gamePid)")
# Back ends the editing, closes the custom wheel, then ends the game.
for _ in 1 2 3; do xdotool key --window "$window" Escape && sleep 0.5; done
wait $gamePid

echo "window ${WIDTH}x${HEIGHT}, drawing: $way"
round=0
for entry in "${rounds[@]}"; do
  read -r b g r <<<"$entry"
  echo "CPU, round $((++round)): bare program showing 60 whole frames a second $b cpu-s/s;" \
    "game spinning $seconds s $g cpu-s/s, $r x the bare program"
done
echo "CPU, game spinning, the median round: $spinCpu cpu-s/s, $spinRatio x the bare program's $bareCpu"
echo "CPU, game idle on the main screen $seconds s: $idleCpu cpu-s/s," \
  "$(ratio "$idleCpu" "$spinCpu") x spinning"
echo "CPU, game idle $seconds s on the result of the last spin: $afterCpu cpu-s/s," \
  "$(ratio "$afterCpu" "$spinCpu") x spinning"
echo "CPU, game editing a slot's name $seconds s, its caret blinking: $caretCpu cpu-s/s," \
  "$(ratio "$caretCpu" "$spinCpu") x spinning"
echo "peak memory, bare program: $barePeak KiB; game through idle and spinning: $gamePeak KiB," \
  "$(ratio "$gamePeak" "$barePeak") x"

# A whole visit through the script runner in the window: start screen, both modes, spins and
# stops with their cards, the menu, the custom wheel with a name and a picture.
{
  echo "tick 2"
  echo "tap inicio"
  echo "tick 30"
  for _ in 1 2 3; do printf 'tap roleta1/bnt_play\ntick 30\ntap roleta1/bnt_pause\ntick 40\n'; done
  printf 'tap setas01/prox\ntick 20\n'
  for _ in 1 2 3; do printf 'tap roleta1/bnt_play2\ntick 30\ntap roleta1/bnt_pause2\ntick 40\n'; done
  printf 'tap setas01/prox\ntick 20\ntap MenuMas/voltando\ntick 30\ntap MenuMas/voltando\ntick 20\n'
  printf 'tap vlt\ntick 30\ntap roletaEdite/edite3/txtusuario1_3\ntick 5\ntype Ana\nkey Return\n'
  printf 'tap roletaEdite/edite3/fts3\ntick 30\ntap roletaEdite/bnt1_3/bnt12s1_3\ntick 30\n'
  printf 'tap roletaEdite/playEdite\ntick 30\ntap roletaEdite/pauseEdite\ntick 60\n'
  echo "exit"
} >"$work/visit.txt"
rm -rf "$work/data" && mkdir "$work/data"
visitPeak=$(/usr/bin/time -f %M "$game" --script "$work/visit.txt" --seed 1 \
  --data-dir "$work/data" 2>&1 >/dev/null | tail -1)
echo "peak memory, a whole visit: $visitPeak KiB, $(ratio "$visitPeak" "$barePeak") x the bare program"

"$startup" --benchmark_repetitions=1
