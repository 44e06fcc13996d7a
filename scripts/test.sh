#!/usr/bin/env bash
# Sets everything up and runs every test: installs missing packages, builds,
# runs the tests inside a private test session, then builds the unit tests
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs them again,
# fuzzes the readers of outside bytes for a bounded time, and last runs the
# app inside real desktop shells started headless (GNOME, Plasma, XFCE, a
# session with no tray), one after another.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" run test shells

"$top/scripts/build.sh" build
"$top/scripts/lan-test-services.sh" "$top/scripts/test-session.sh" \
  ctest --test-dir "$top/build" --output-on-failure -j 2 -LE shells

"$top/scripts/build.sh" build-sanitize -DTEMBRIX_SANITIZE=ON -DTEMBRIX_BUILD_BENCHMARKS=OFF \
  -DTEMBRIX_UNIT_TESTS_ONLY=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$top/scripts/test-session.sh" ctest --test-dir "$top/build-sanitize" --output-on-failure -L unit -j 2

"$top/scripts/fuzz.sh" 60

# Each shell test starts its own display, buses and compositor inside the
# private /run and network namespace that lan-test-services.sh makes (GNOME
# Shell needs a system bus); they take turns.
"$top/scripts/lan-test-services.sh" ctest --test-dir "$top/build" --output-on-failure -L shells
