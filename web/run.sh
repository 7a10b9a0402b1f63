#!/usr/bin/env bash
# Builds the browser version and serves it (./run web): http://127.0.0.1:8080/ by default.
#   ./run web [--port N] [--host ADDRESS]     --host 0.0.0.0: for a phone on the same network
set -euo pipefail
cd "$(dirname "$0")/.."
site=$(web/build.sh | tail -1)
exec node web/serve.mjs "$site" "$@"
