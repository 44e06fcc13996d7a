#!/usr/bin/env bash
# Sets up what building and running need, builds the app alone (no tests, no
# benchmarks: their tools are test.sh's), and starts Tembrix on the current
# desktop.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" run
"$top/scripts/build.sh" build -DTEMBRIX_BUILD_TESTS=OFF -DTEMBRIX_BUILD_BENCHMARKS=OFF
exec "$top/build/tembrix" "$@"
