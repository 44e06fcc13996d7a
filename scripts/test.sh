#!/usr/bin/env bash
# Sets everything up and runs every test: installs missing packages, builds,
# runs the tests inside a private test session, then builds the unit tests
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs them again,
# fuzzes the readers of outside bytes for a bounded time, runs the app inside
# real desktop shells started headless (GNOME, Plasma, XFCE, sway, a session
# with no tray), one after another, and last builds the Debian package and
# checks what it holds and depends on.
#
# The shells are this machine's release's. On Debian 12 the app also runs in
# Debian 13's shells, in a fresh Debian 13 root (scripts/shells-fresh-root.sh,
# which needs the Debian mirror; TEMBRIX_TEST_TRIXIE_SHELLS=0 leaves it out):
# the root is made and built while the sanitizer build and the fuzzers run
# here (they time nothing), and its shells take their turn after this
# machine's. On Debian 13 its shells are this machine's own.
#
# With TEMBRIX_TEST_INSTALL_DEB=1 (CI sets it: its machine is thrown away) the
# package is also installed with apt-get, started, and removed again; that
# changes the machine while it runs, so it is off by default.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
trixie_root=""
[ "$release" = bookworm ] && [ "${TEMBRIX_TEST_TRIXIE_SHELLS:-1}" != 0 ] &&
  trixie_root=$(mktemp -u /var/tmp/tembrix-shells-trixie-XXXXXX)
lists=(run test package shells)
[ -n "$trixie_root" ] && lists+=(fresh-root)
"$top/scripts/setup.sh" "${lists[@]}"

trixie_pid=""
stop_trixie_root() {
  [ -n "$trixie_root" ] || return 0
  # The preparation runs in a session of its own: stop all of it.
  if [ -n "$trixie_pid" ]; then kill -TERM -- "-$trixie_pid" 2>/dev/null || true; wait "$trixie_pid" || true; fi
  rm -rf --one-file-system "$trixie_root" "$trixie_root.log"
}
trap stop_trixie_root EXIT

# The tests and benchmarks are named: run.sh may have switched them off in
# the same build folder.
"$top/scripts/build.sh" build -DTEMBRIX_BUILD_TESTS=ON -DTEMBRIX_BUILD_BENCHMARKS=ON
"$top/scripts/lan-test-services.sh" "$top/scripts/test-session.sh" \
  ctest --test-dir "$top/build" --output-on-failure --no-tests=error -j 2 -LE shells

if [ -n "$trixie_root" ]; then
  setsid nice -n 10 "$top/scripts/shells-fresh-root.sh" trixie prepare "$trixie_root" &
  trixie_pid=$!
fi

"$top/scripts/build.sh" build-sanitize -DTEMBRIX_SANITIZE=ON -DTEMBRIX_BUILD_BENCHMARKS=OFF \
  -DTEMBRIX_UNIT_TESTS_ONLY=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$top/scripts/test-session.sh" ctest --test-dir "$top/build-sanitize" --output-on-failure --no-tests=error -L unit -j 2

"$top/scripts/fuzz.sh" 60

# Each shell test starts its own display, buses and compositor inside the
# private /run and network namespace that lan-test-services.sh makes (GNOME
# Shell needs a system bus); they take turns.
if [ -n "$trixie_root" ]; then
  # Ready before this machine's shells start: nothing else runs while they do.
  wait "$trixie_pid"
  trixie_pid=""
fi
"$top/scripts/lan-test-services.sh" ctest --test-dir "$top/build" --output-on-failure \
  --no-tests=error -L shells
if [ -n "$trixie_root" ]; then
  "$top/scripts/shells-fresh-root.sh" trixie test "$trixie_root"
fi

deb=$("$top/scripts/package.sh" build-deb)
"$top/tests/package/deb_contents_test.sh" "$deb" "$top"
if [ "${TEMBRIX_TEST_INSTALL_DEB:-}" = 1 ]; then
  # In the LAN services' namespaces: apt-get has no network there, so the
  # install cannot fetch anything.
  "$top/scripts/lan-test-services.sh" "$top/scripts/test-session.sh" \
    "$top/tests/package/deb_install_test.sh" "$deb"
fi
