#!/usr/bin/env bash
# Builds the browser version into build/web/site and prints that folder on the last line:
# the WebAssembly libraries come from the cache (web/build-libs.sh builds them once, when cold),
# then the game is built with emcmake, without WebAssembly SIMD (build/web-scalar) and with it.
# Under CI warnings are errors, as in ./test.
#
#   web/build.sh            site=$(web/build.sh | tail -1)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh web >&2
prefix=$(web/build-libs.sh | tail -1)
# emcc's JavaScript optimizer needs Debian's node-acorn (see web/README.md).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export EMCC_SKIP_SANITY_CHECK=1
werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
# The game without WebAssembly SIMD first, for the browsers that have none; the site takes it in.
emcmake cmake -S . -B build/web-scalar -DCMAKE_BUILD_TYPE=Release -DROLETA_WEB_PREFIX="$prefix" \
  -DROLETA_WERROR=$werror -DROLETA_WEB_SIMD=OFF >/dev/null
cmake --build build/web-scalar -j"$jobs" >&2
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DROLETA_WEB_PREFIX="$prefix" \
  -DROLETA_WERROR=$werror -DROLETA_WEB_SCALAR_SITE="$PWD/build/web-scalar/site" >/dev/null
cmake --build build/web -j"$jobs" >&2
echo "$PWD/build/web/site"
