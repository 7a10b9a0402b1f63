#!/usr/bin/env bash
# Installs the Debian packages that are missing for "game", "test" or "web" (see debian-packages.txt).
set -euo pipefail
purpose=${1:-game}
here=$(cd "$(dirname "$0")" && pwd)
missing=()
while read -r pkg uses; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  [[ " $uses " == *" $purpose "* ]] || continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done < "$here/debian-packages.txt"
[[ ${#missing[@]} -eq 0 ]] && exit 0
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    SUDO=sudo
  else
    echo "Roleta needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
echo "Installing ${missing[*]}" >&2
${SUDO:-} apt-get update -qq
DEBIAN_FRONTEND=noninteractive ${SUDO:-} apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
