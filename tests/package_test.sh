#!/usr/bin/env bash
# Checks the Debian package made from the build folder's binaries.
#   package_test.sh deb BUILD SOURCE        makes BUILD/package/*.deb and checks its fields
#   package_test.sh lintian BUILD           lintian finds no error in it
#   package_test.sh installed BUILD SOURCE  the package unpacked into a scratch root plays
#   package_test.sh prefix BUILD SOURCE     cmake --install into any prefix plays
set -euo pipefail
step=$1 build=$2 source=${3:-}
deb_dir=$build/package

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

the_deb() {
  local debs=("$deb_dir"/*.deb)
  [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one package in $deb_dir"
  echo "${debs[0]}"
}

# The package depends on what the game needs to run, computed by dpkg-shlibdeps, and on the
# fonts it reads; nothing that only building or testing needs, which is what the project's
# own package list holds, fonts aside.
check_deb() {
  rm -rf "$deb_dir"
  (cd "$build" && cpack -G DEB -B "$deb_dir" >/dev/null)
  local deb depends
  deb=$(the_deb)
  depends=$(dpkg-deb --field "$deb" Depends)
  echo "Depends: $depends"
  for needed in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 \
                fonts-comfortaa fonts-lobster fonts-noto-color-emoji; do
    [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
      fail "the package does not depend on $needed"
  done
  local pkg uses
  while read -r pkg uses; do
    [[ -z $pkg || $pkg == \#* || $pkg == fonts-* ]] && continue
    [[ ", $depends," != *", $pkg "* && ", $depends," != *", $pkg,"* ]] ||
      fail "the package depends on $pkg, which only building or testing needs"
  done <"$source/scripts/debian-packages.txt"
}

check_lintian() {
  lintian --fail-on error --info "$(the_deb)"
}

# Runs a command with the source and build trees hidden under empty folders, from /, so
# nothing there can be read: what runs uses only the scratch root and the system.
hidden() {
  if unshare --map-root-user --mount true 2>/dev/null; then
    unshare --map-root-user --mount sh -ec \
      'for d in $HIDE; do if [ -d "$d" ]; then mount -t tmpfs hidden "$d"; fi; done
       cd /; exec "$@"' \
      sh "$@"
  else
    echo "note: cannot hide the source tree here (no mount namespace); running in the open" >&2
    (cd / && "$@")
  fi
}

check_installed() {
  local root game
  tmp=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "rm -rf '$tmp'" EXIT
  root=$tmp/root
  dpkg -x "$(the_deb)" "$root"
  game=$root/usr/games/roleta
  export HIDE="$source $build"

  # No file of the package names the source or the build tree.
  if grep -rlF -e "$source" -e "$build" "$root"; then fail "the files above name the build"; fi

  # The installed tree as software centres read it: metainfo, desktop entry and icon agree.
  appstreamcli validate-tree --no-net "$root"

  # A headless script finds the assets; with no --data-dir the stores go to the XDG data folder.
  local run=(env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg" LANGUAGE=en)
  local out
  out=$(printf 'tick 2\ntap inicio\ndump roleta1\n' | hidden "${run[@]}" "$game" --script - --headless)
  [[ $out == *'"path":"roleta1"'* ]] || fail "the headless run printed: $out"

  # Every screenshot the metainfo names can be taken with the installed game, which loads the
  # display module from the scratch root.
  local names
  names=$(grep -o 'screenshots/[a-z0-9-]*\.png' "$root"/usr/share/metainfo/*.metainfo.xml |
    sed 's|screenshots/||; s|\.png||')
  [[ -n $names ]] || fail "the metainfo names no screenshot"
  cp -r "$source/packaging/screenshots" "$tmp/take"
  # shellcheck disable=SC2086
  if ! hidden "${run[@]}" LD_DEBUG=files "$tmp/take/take.sh" "$game" "$tmp/shots" "" $names \
    2>"$tmp/loads"; then
    fail "the screenshots failed: $(grep -v '^ *[0-9]*:' "$tmp/loads")"
  fi
  grep -q "file=$root/usr/lib/roleta/libroleta_sdl.so " "$tmp/loads" ||
    fail "the display module was not loaded from the scratch root: $(grep roleta_sdl "$tmp/loads")"
  local name
  for name in $names; do
    file "$tmp/shots/$name.png" | grep -q "PNG image data, 720 x 1280" ||
      fail "the screenshot $name is not a 720 x 1280 picture"
  done
  grep -q '"Ana"' "$tmp/xdg/Roleta/roleta/dax1_1.json" ||
    fail "the custom wheel's names were not kept in the XDG data folder"

  # The assets read are the scratch root's: break them there and start-up says so.
  echo '{' >"$root/usr/share/roleta/scene.json"
  if printf 'dump /\n' | hidden "${run[@]}" "$game" --script - --headless 2>"$tmp/err"; then
    fail "the game started with the scratch root's scene broken"
  fi
  grep -q "scene.json: malformed JSON" "$tmp/err" || fail "start-up said: $(cat "$tmp/err")"
}

# cmake --install into any prefix: the game in bin/ finds its parts there too.
check_prefix() {
  tmp=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "rm -rf '$tmp'" EXIT
  cmake --install "$build" --prefix "$tmp/any prefix" >/dev/null
  export HIDE="$source $build"
  local out
  local game="$tmp/any prefix/bin/roleta"
  out=$(printf 'tick 2\nscreenshot %s\ndump inicio\n' "$tmp/shot.png" |
    hidden env -i PATH=/usr/bin:/bin HOME="$tmp/home" "$game" --script - --headless)
  [[ $out == *'"path":"inicio"'* ]] || fail "the run from the prefix printed: $out"
  file "$tmp/shot.png" | grep -q "PNG image data, 720 x 1280" || fail "no screenshot from the prefix"
}

case $step in
  deb) check_deb ;;
  lintian) check_lintian ;;
  installed) check_installed ;;
  prefix) check_prefix ;;
  *) fail "unknown step $step" ;;
esac
