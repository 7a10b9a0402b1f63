#!/usr/bin/env bash
# Cuts the colour emoji font down to the game's emoji, and to a fixture of harder sequences
# (joined, flags, keycaps, skin tones, tags), and checks that every one draws from the subset
# exactly as from the whole font: with the machine's SDL2_ttf, and with --web also with the
# WebAssembly SDL2_ttf of web/build-libs.sh, run under Node. Prints each subset's size.
#
#   web/test/check-emoji-subset.sh [--web] [FONT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=
[[ ${1:-} == --web ]] && { web=1; shift; }
font=${1:-/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

checkers=("$work/check")
# shellcheck disable=SC2046  # pkg-config's flags are meant to split
g++ -std=c++20 -O1 "$here/emoji_subset_check.cpp" $(pkg-config --cflags --libs SDL2_ttf) -o "$work/check"
if [[ -n $web ]]; then
  prefix=$("$here/../build-libs.sh" | tail -n 1)
  lib=$prefix/lib
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} EMCC_SKIP_SANITY_CHECK=1
  # NODERAWFS: the program reads the real files, as the native one does.
  em++ -std=c++20 -O2 "$here/emoji_subset_check.cpp" -I"$prefix/include/SDL2" "$lib/libSDL2_ttf.a" \
    "$lib/libharfbuzz.a" "$lib/libfreetype.a" "$lib/libpng16.a" "$lib/libz.a" "$lib/libSDL2.a" \
    -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -o "$work/check.js" 2> "$work/em++.log" ||
    { cat "$work/em++.log" >&2; exit 1; }
  checkers+=("node --no-experimental-fetch $work/check.js")
fi

status=0
for assets in "$here/../../assets" "$here/emoji-fixture"; do
  "$here/../subset-emoji.py" "$work/subset.ttf" --font "$font" --assets "$assets"
  "$here/../subset-emoji.py" --list --font "$font" --assets "$assets" > "$work/list.txt"
  for check in "${checkers[@]}"; do
    $check "$font" "$work/subset.ttf" "$work/list.txt" || status=1
  done
done
exit $status
