#!/usr/bin/env bash
# Makes assets/sounds/spin.wav: a seamless loop of a prize-wheel ratchet, the flapper ticking
# over twelve pegs about twelve times a second. Each peg is a bright noise tick over a short
# plucked knock, dying away well before the next one, so the loop starts and ends in silence.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/assets/sounds/spin.wav"
rate=22050
pegs=12
period=1838 # samples from one peg to the next
lead=40     # samples of silence before each tick

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
raw=(-r "$rate" -c 1 -e floating-point -b 32)

parts=()
for ((i = 0; i < pegs; i++)); do
  # Small pitch differences between pegs keep the loop from sounding like one sample repeated.
  tone=$((1900 + (i * 7 % 5) * 70))
  band=$((3000 + (i * 5 % 4) * 250))
  sox -R -n "${raw[@]}" "$tmp/tick.wav" synth 0.006 whitenoise \
    band "$band" 1400 fade l 0 0.006 0.0055
  sox -R -n "${raw[@]}" "$tmp/knock.wav" synth 0.035 pluck "$tone" \
    fade l 0 0.035 0.034 gain -8
  sox -R -m "$tmp/tick.wav" "$tmp/knock.wav" "$tmp/hit.wav"
  sox -R "$tmp/hit.wav" "$tmp/peg$i.wav" pad "${lead}s" "$((period))s" trim 0 "${period}s"
  parts+=("$tmp/peg$i.wav")
done

mkdir -p "$(dirname "$out")"
# No dither, so the silence between ticks (and at the seam) stays exactly zero.
sox -R "${parts[@]}" "$tmp/loop.wav"
sox -R -D "$tmp/loop.wav" -r "$rate" -c 1 -b 16 -e signed-integer "$out" highpass 120 gain -n -3
