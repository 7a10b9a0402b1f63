#!/usr/bin/env bash
# Builds the libraries of the browser version (zlib, libpng, FreeType with PNG for the colour
# emoji, HarfBuzz, SDL2, SDL2_ttf, SDL2_image) as WebAssembly static libraries, from
# Debian's own source packages with Debian's emscripten, into a cache outside the clone:
#
#   ${XDG_CACHE_HOME:-~/.cache}/roleta/web-libs/KEY/prefix
#
# KEY is a short hash of the compiler's version, the source package versions and this file, so a
# new compiler, a new Debian upload or a change of the flags below builds anew, and nothing else
# does. A finished prefix is only read. The last line on standard output is the prefix; progress
# goes to standard error, each step's output to KEY/logs/, and a failure prints the tail of its log.
#
#   web/build-libs.sh            prefix=$(web/build-libs.sh | tail -1)
#
# Settings from the environment: ROLETA_WEB_JOBS (jobs of one build, default: cores, at most 8),
# ROLETA_WEB_REFRESH_DAYS (how old the source index may be before it is fetched again, default 1).
set -euo pipefail

script=$(readlink -f "${BASH_SOURCE[0]}")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/roleta/web-libs
jobs=${ROLETA_WEB_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}
refresh_days=${ROLETA_WEB_REFRESH_DAYS:-1}

# Debian's node-acorn sits in /usr/share/nodejs, where a Node.js from elsewhere does not look;
# emscripten's JavaScript optimizer (-O1 and up) needs it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The compiler checks its own set-up on every call otherwise; the build makes thousands of calls.
export EMCC_SKIP_SANITY_CHECK=1

say() { printf 'web-libs: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

# Source package -> what it is called below.
declare -A sources=([zlib]=zlib [libpng1.6]=libpng [freetype]=freetype [harfbuzz]=harfbuzz
  [libsdl2]=sdl2 [libsdl2-ttf]=sdl2_ttf [libsdl2-image]=sdl2_image)

for tool in emcc emcmake emconfigure cmake make dpkg-source flock; do
  command -v "$tool" >/dev/null || die "$tool is missing: run scripts/setup.sh web"
done

mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9  # one build at a time on this machine; a second caller waits, then finds it done

# --- Debian source packages, through an apt state of our own (the machine's stays untouched) ---
apt_dir=$cache/apt
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -q)
[[ $(id -u) -eq 0 ]] && apt_opts+=(-o "APT::Sandbox::User=root")  # _apt may not enter ~/.cache

write_source_entries() {
  # The machine's Debian entries (signed by the Debian archive key) turned into deb-src ones.
  local out=$apt_dir/sources.list.d/debian-src.sources
  mkdir -p "$apt_dir/sources.list.d"
  cat /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v '^#' |
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /debian-archive-keyring/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' > "$out.new"
  if [[ ! -s "$out.new" ]]; then
    local codename; codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" "$codename" > "$out.new"
  fi
  mv "$out.new" "$out"
}

newest_first() {  # reads versions, prints them newest first by Debian's ordering
  local -a vs; mapfile -t vs
  local i j t
  for ((i = 1; i < ${#vs[@]}; i++)); do
    for ((j = i; j > 0; j--)); do
      dpkg --compare-versions "${vs[j]}" gt "${vs[j - 1]}" || break
      t=${vs[j]}; vs[j]=${vs[j - 1]}; vs[j - 1]=$t
    done
  done
  ((${#vs[@]})) && printf '%s\n' "${vs[@]}"
}

# Picks for each source package the newest version that can be fetched (a mirror may index the
# security suite's sources without serving them; the older version then serves), fetches it into
# downloads/ and lists the chosen .dsc files in apt/chosen. Runs when the index is refreshed.
choose_sources() {
  local pkg version dsc log=$cache/apt-source.log
  : > "$log"
  : > "$apt_dir/chosen.new"
  for pkg in "${!sources[@]}"; do
    dsc=
    while read -r version; do
      if (cd "$downloads" && apt-get "${apt_opts[@]}" source --download-only "$pkg=$version") </dev/null >>"$log" 2>&1; then
        dsc=$(apt-get "${apt_opts[@]}" source --print-uris "$pkg=$version" 2>/dev/null |
          awk '$2 ~ /\.dsc$/ { print $2 }')
        break
      fi
      say "$pkg $version could not be fetched; trying an older version"
    done < <(apt-cache "${apt_opts[@]}" showsrc "$pkg" | awk -v p="$pkg" \
               '/^Package: / { name = $2 } /^Version: / && name == p { print $2 }' | sort -u | newest_first)
    [[ -n "$dsc" ]] || { tail -n 20 "$log" >&2; die "no version of $pkg could be fetched (log: $log)"; }
    echo "$dsc" >> "$apt_dir/chosen.new"
  done
  sort -o "$apt_dir/chosen" "$apt_dir/chosen.new" && rm "$apt_dir/chosen.new"
}

sources_fresh() {
  local stamp=$apt_dir/updated dsc
  [[ -f "$stamp" && -f "$apt_dir/chosen" ]] || return 1
  [[ -z $(find "$stamp" -mtime +"$((refresh_days - 1))") ]] || return 1
  # Chosen for the packages named above, no more and no fewer.
  [[ $(sed 's/_.*//' "$apt_dir/chosen" | sort -u) == $(printf '%s\n' "${!sources[@]}" | sort) ]] ||
    return 1
  while read -r dsc; do [[ -f "$downloads/$dsc" ]] || return 1; done < "$apt_dir/chosen"
}

refresh_sources() {
  sources_fresh && return 0
  write_source_entries
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  if apt-get "${apt_opts[@]}" update >"$cache/apt-update.log" 2>&1; then
    choose_sources
    touch "$apt_dir/updated"
  elif [[ -f "$apt_dir/chosen" ]]; then
    say "could not refresh Debian's source index (offline?); keeping the versions chosen on $(date -r "$apt_dir/chosen" +%F)"
  else
    tail -n 20 "$cache/apt-update.log" >&2
    die "could not fetch Debian's source index (log: $cache/apt-update.log)"
  fi
}

downloads=$cache/downloads
mkdir -p "$downloads"
refresh_sources
mapfile -t dscs < "$apt_dir/chosen"

# --- The cache key -------------------------------------------------------------------------------
emcc_version=$(emcc --version 2>/dev/null | head -n 1)
emscripten_deb=$(dpkg-query -W -f '${Version}' emscripten 2>/dev/null || true)
key=$({ echo "$emcc_version $emscripten_deb"; printf '%s\n' "${dscs[@]}"; sha256sum < "$script"; } |
  sha256sum | cut -c1-12)
top=$cache/$key
prefix=$top/prefix
logs=$top/logs

if [[ -f "$top/done" ]]; then
  echo "$prefix"
  exit 0
fi

say "building into $top (logs in $logs)"
rm -rf "$top"
mkdir -p "$prefix" "$logs" "$top/build" "$top/src"
{ echo "$emcc_version (Debian $emscripten_deb)"; printf '%s\n' "${dscs[@]}"; } > "$top/versions.txt"

for dsc in "${dscs[@]}"; do
  pkg=${dsc%%_*}
  # apt checked the files against the signed index; dpkg-source checks them against the .dsc.
  dpkg-source -x "$downloads/$dsc" "$top/src/${sources[$pkg]}" >"$logs/unpack-${sources[$pkg]}.log" 2>&1 ||
    { tail -n 20 "$logs/unpack-${sources[$pkg]}.log" >&2; die "could not unpack $dsc"; }
done

# --- Building ------------------------------------------------------------------------------------
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig

# Most of a cold build is CMake's configure checks (SDL2 alone makes over 300), and each check
# reads emscripten's CMake toolchain file again, which asks `emcc -v` twice and `em-config CACHE`
# three times, Python programs of a quarter of a second. The versions go to the checks as
# platform variables; em-config's answer is given by a stand-in earlier on PATH. Together they
# take about 40% off each check.
mkdir -p "$top/bin"
printf '#!/bin/sh\n[ "$*" = CACHE ] && { echo "%s"; exit 0; }\nexec "%s" "$@"\n' \
  "$(em-config CACHE)" "$(command -v em-config)" > "$top/bin/em-config"
chmod +x "$top/bin/em-config"
export PATH=$top/bin:$PATH
check_vars="-DCMAKE_TRY_COMPILE_PLATFORM_VARIABLES=EMSCRIPTEN_VERSION;CMAKE_C_COMPILER_VERSION;CMAKE_CXX_COMPILER_VERSION"

# Each step of a build is chained with && since errexit does not reach into a function called
# as part of a condition.
step() {  # step LIB PHASE COMMAND...: runs it into logs/LIB-PHASE.log; on failure shows the tail
  local lib=$1 phase=$2; shift 2
  local log=$logs/$lib-$phase.log
  if ! "$@" >"$log" 2>&1; then
    { echo "web-libs: $lib: $phase failed; the end of $log:"; tail -n 40 "$log"; } >&2
    return 1
  fi
}

cmake_lib() {  # cmake_lib LIB CMAKE-ARGS...: configure, build and install one library
  local lib=$1; shift
  local b=$top/build/$lib t0=$SECONDS
  step "$lib" configure emcmake cmake -S "$top/src/$lib" -B "$b" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$check_vars" "$@" &&
    step "$lib" build cmake --build "$b" -j "$jobs" &&
    step "$lib" install cmake --install "$b" || return 1
  say "$lib built in $((SECONDS - t0)) s"
}

build_zlib() {
  # Debian's zlib source leaves out win32/, which zlib's CMake file reads: use its configure.
  local t0=$SECONDS
  cd "$top/src/zlib" &&
    step zlib configure emconfigure ./configure --static --prefix="$prefix" &&
    step zlib build emmake make -j "$jobs" libz.a &&
    step zlib install emmake make install || return 1
  say "zlib built in $((SECONDS - t0)) s"
}
build_libpng() {
  cmake_lib libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix"
}
build_freetype() {
  # PNG is what lets FreeType draw the colour emoji font's bitmap glyphs.
  cmake_lib freetype -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON
}
build_harfbuzz() {
  cmake_lib harfbuzz -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
    -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF
}
build_sdl2() {
  cmake_lib sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}
build_sdl2_ttf() {
  cmake_lib sdl2_ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
}
build_sdl2_image() {
  # PNG and JPEG through the bundled stb_image, SVG through nanosvg, saving PNG through miniz.
  cmake_lib sdl2_image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
    -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
}

# Two chains side by side (SDL2's configure alone takes minutes of one core), then what needs
# both. Each chain runs in a process group of its own, so a failure or an interrupt ends the other
# one with everything it started.
chains=()
end_chains() { for pid in "${chains[@]}"; do kill -- -"$pid" 2>/dev/null || true; done; }
trap end_chains EXIT
trap 'exit 130' INT TERM
t0=$SECONDS
set -m
(set -e; build_zlib; build_libpng; build_freetype; build_harfbuzz) & chains+=($!)
(set -e; build_sdl2; build_sdl2_image) & chains+=($!)
set +m
for _ in "${chains[@]}"; do
  wait -n || die "the build failed; every log is in $logs"
done
chains=()
build_sdl2_ttf || die "the build failed; every log is in $logs"

rm -rf "$top/build" "$top/src" "$top/bin"
date -u +%FT%TZ > "$top/done"
say "built in $((SECONDS - t0)) s"
echo "$prefix"
