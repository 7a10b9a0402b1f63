#!/usr/bin/env bash
# The golden pictures: a visit through every screen, in each language, screenshot by screenshot,
# compared with the pictures kept in tests/golden/<language>/.
#   check.sh BINARY COMPARE [--refresh]
# With --refresh the screenshots become the kept pictures (after an intended change of look:
# open them and look before committing them). `cmake --build BUILD --target golden-refresh`
# runs it so.
set -euo pipefail
binary=$1 compare=$2 mode=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for lang in pt_BR en; do
  LANGUAGE=$lang python3 "$here/visit.py" "$binary" "$work/$lang"
  "$compare" "$here/$lang" "$work/$lang" $mode || status=1
done
if [[ $status != 0 ]]; then
  keep=$(mktemp -d -t roleta-golden-XXXXXX)
  cp -r "$work"/. "$keep"
  echo "the screenshots are kept in $keep; after an intended change, refresh the golden pictures" \
    "with: cmake --build BUILD --target golden-refresh"
fi
exit $status
