# Sourced by the window benchmarks: a work folder ($work) and a private Xvfb whose screen holds a
# 720 x 1280 window, both gone when the script exits; DISPLAY names it, and sound goes nowhere.
work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1440x1440x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")" SDL_AUDIODRIVER=dummy
