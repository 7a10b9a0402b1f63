#!/usr/bin/env bash
# Runs one browser test file on the built site. Exits 77, which CTest counts as skipped, saying
# why, when the site or the tools are not there.
set -euo pipefail
file=$1
site=${ROLETA_WEB_SITE:?the site folder}
skip() { echo "skipped: $*"; exit 77; }
command -v node >/dev/null || skip "no node (scripts/setup.sh web installs it)"
[[ -n "${ROLETA_CHROMIUM:-}" ]] || command -v chromium >/dev/null ||
  skip "no chromium (scripts/setup.sh web installs it)"
[[ $(basename "$file") == driver.test.mjs || -f "$site/roleta.wasm" ]] ||
  skip "the browser version is not built in $site (./test builds it when its toolchain installs)"
exec node --test --test-reporter=spec "$file"
