#!/usr/bin/env bash
# Sets everything up and runs every test: installs missing packages, builds,
# runs the tests inside a private test session, then builds the unit tests
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs them again,
# and last fuzzes the readers of outside bytes for a bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" run test shells

"$top/scripts/build.sh" build
"$top/scripts/lan-test-services.sh" "$top/scripts/test-session.sh" \
  ctest --test-dir "$top/build" --output-on-failure -j 2

"$top/scripts/build.sh" build-sanitize -DTEMBRIX_SANITIZE=ON -DTEMBRIX_BUILD_BENCHMARKS=OFF \
  -DTEMBRIX_UNIT_TESTS_ONLY=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$top/scripts/test-session.sh" ctest --test-dir "$top/build-sanitize" --output-on-failure -L unit -j 2

"$top/scripts/fuzz.sh" 60
