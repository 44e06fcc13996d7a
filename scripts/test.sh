#!/usr/bin/env bash
# Sets everything up and runs every test: installs missing packages, builds,
# runs the tests inside a private test session, then builds the unit tests
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs them again,
# fuzzes the readers of outside bytes for a bounded time, runs the app inside
# real desktop shells started headless (GNOME, Plasma, XFCE, a session with no
# tray), one after another, and last builds the Debian package and checks what
# it holds and depends on.
#
# With TEMBRIX_TEST_INSTALL_DEB=1 (CI sets it: its machine is thrown away) the
# package is also installed with apt-get, started, and removed again; that
# changes the machine while it runs, so it is off by default.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" run test package shells

# The tests and benchmarks are named: run.sh may have switched them off in
# the same build folder.
"$top/scripts/build.sh" build -DTEMBRIX_BUILD_TESTS=ON -DTEMBRIX_BUILD_BENCHMARKS=ON
"$top/scripts/lan-test-services.sh" "$top/scripts/test-session.sh" \
  ctest --test-dir "$top/build" --output-on-failure --no-tests=error -j 2 -LE shells

"$top/scripts/build.sh" build-sanitize -DTEMBRIX_SANITIZE=ON -DTEMBRIX_BUILD_BENCHMARKS=OFF \
  -DTEMBRIX_UNIT_TESTS_ONLY=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$top/scripts/test-session.sh" ctest --test-dir "$top/build-sanitize" --output-on-failure --no-tests=error -L unit -j 2

"$top/scripts/fuzz.sh" 60

# Each shell test starts its own display, buses and compositor inside the
# private /run and network namespace that lan-test-services.sh makes (GNOME
# Shell needs a system bus); they take turns.
"$top/scripts/lan-test-services.sh" ctest --test-dir "$top/build" --output-on-failure \
  --no-tests=error -L shells

deb=$("$top/scripts/package.sh" build-deb)
"$top/tests/package/deb_contents_test.sh" "$deb" "$top"
if [ "${TEMBRIX_TEST_INSTALL_DEB:-}" = 1 ]; then
  # In the LAN services' namespaces: apt-get has no network there, so the
  # install cannot fetch anything.
  "$top/scripts/lan-test-services.sh" "$top/scripts/test-session.sh" \
    "$top/tests/package/deb_install_test.sh" "$deb"
fi
