#!/usr/bin/env bash
# Sets everything up, builds, and starts Tembrix on the current desktop.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" run
"$top/scripts/build.sh" build
exec "$top/build/tembrix" "$@"
