#!/usr/bin/env bash
# A user install (cmake --install --prefix ~/.local) into a private home: the
# desktop entry claims tembrix: URLs, so xdg-open and gio open start the
# installed binary with the URL text unchanged; a second start hands its URL
# to the running one and exits; the binary finds its installed game page; the
# install manifest removes everything again.
# Usage: user_install_test.sh BUILD_DIR SOURCE_DIR (inside scripts/test-session.sh)
set -euo pipefail
build=$1
source=$2
if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "needs a display and a session bus: run it through scripts/test-session.sh" >&2
  exit 1
fi

work=$(mktemp -d /tmp/tembrix-install-XXXXXX)
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_DATA_DIRS=/usr/share
unset TEMBRIX_RESOURCE_DIR
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"

fail() { echo "FAIL: $*" >&2; exit 1; }

# Every process that runs the given binary (the same file, not a copy).
instancesOf() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$proc/exe" -ef "$1" ] 2>/dev/null && echo "${proc#/proc/}"
  done
  return 0
}

# Waits (up to a hang limit, not a timing check) until `instancesOf` gives
# the wanted count, and prints the pids.
waitForInstances() {
  local binary=$1 count=$2 pids
  for _ in $(seq 300); do
    pids=$(instancesOf "$binary")
    [ "$(printf '%s' "$pids" | grep -c .)" = "$count" ] && { printf '%s\n' "$pids"; return 0; }
    sleep 0.1
  done
  fail "expected $count running $binary, found: $(instancesOf "$binary" | tr '\n' ' ')"
}

# Waits until the process owns the application's bus name, so that a second
# start finds it instead of becoming the primary instance itself.
waitForPrimary() {
  for _ in $(seq 300); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID app.tembrix.Tembrix 2>/dev/null |
      grep -q "uint32 $1," && return 0
    sleep 0.1
  done
  cat "$work"/*.log >&2 || true
  fail "process $1 never became the primary instance"
}

# Stops an instance and waits until the bus has let go of its name too, so
# that the next start cannot mistake the dying one for a running primary.
stopInstance() {
  kill "$2"
  waitForInstances "$1" 0 >/dev/null
  for _ in $(seq 300); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner app.tembrix.Tembrix | grep -q false && return 0
    sleep 0.1
  done
  fail "the application's bus name outlived process $2"
}

prefix="$HOME/.local"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
binary="$prefix/bin/tembrix"
entry="$XDG_DATA_HOME/applications/tembrix.desktop"
[ -x "$binary" ] || fail "no binary at $binary"
for installed in "$entry" "$prefix/share/icons/hicolor/scalable/apps/tembrix.svg" \
  "$prefix/share/metainfo/app.tembrix.Tembrix.metainfo.xml" "$prefix/share/tembrix/resources"; do
  [ -e "$installed" ] || fail "not installed: $installed"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "desktop entry"; fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/app.tembrix.Tembrix.metainfo.xml" >/dev/null ||
    fail "metainfo"
fi

# The installed entry is the scheme's handler without any further step.
handler=$(xdg-mime query default x-scheme-handler/tembrix)
[ "$handler" = tembrix.desktop ] || fail "xdg-mime names '$handler' for x-scheme-handler/tembrix"

# Without a game page beside or above it, the binary says so; installed, it
# finds the one under share/tembrix/resources. (The game page is not part of
# this repository: a test page stands in when the install ships none.)
pageWarning="game.html was not found"
startAndSettle() {  # BINARY LOG: starts it, and returns once its start-up is over
  "$1" >"$2" 2>&1 &
  started+=($!)
  waitForPrimary "$(waitForInstances "$1" 1)"
  # A second start is answered only once the first has finished starting.
  timeout 60 "$1" "settled:" || fail "second start of $1 did not hand over and exit"
}
module=$(grep '/libtembrix-game-view\.so$' "$build/install_manifest.txt") || fail "no game view module installed"
[ -e "$module" ] || fail "the game view module is not at $module"
# The binary loads its game view module beside it, as in the build folder.
mkdir -p "$work/elsewhere"
cp "$binary" "$module" "$work/elsewhere/"
startAndSettle "$work/elsewhere/tembrix" "$work/elsewhere.log"
grep -q "$pageWarning" "$work/elsewhere.log" || fail "a binary without resources did not miss its page"
stopInstance "$work/elsewhere/tembrix" "$(instancesOf "$work/elsewhere/tembrix")"

page="$prefix/share/tembrix/resources/game.html"
[ -e "$page" ] || cp "$source/tests/fixtures/page/game.html" "$page"
startAndSettle "$binary" "$work/installed.log"
if grep -q "$pageWarning" "$work/installed.log"; then
  cat "$work/installed.log" >&2
  fail "the installed binary did not find its resources"
fi
stopInstance "$binary" "$(instancesOf "$binary")"

# Opening a tembrix: URL starts the installed binary with the URL text whole.
url="tembrix://auth/done?code=it's&q=\"a b\"&path=C:\\x#frag"
for opener in "xdg-open" "gio open"; do
  $opener "$url" >"$work/opener.log" 2>&1 &
  started+=($!)
  pid=$(waitForInstances "$binary" 1)
  waitForPrimary "$pid"
  mapfile -d '' args <"/proc/$pid/cmdline"
  [ "${#args[@]}" = 2 ] && [ "${args[1]}" = "$url" ] ||
    fail "$opener started: $(tr '\0' ' ' <"/proc/$pid/cmdline")"

  # A second start with a URL hands it over and exits; the first stays.
  timeout 60 "$binary" "tembrix://second" || fail "second start did not exit cleanly"
  [ "$(instancesOf "$binary")" = "$pid" ] || fail "the first instance did not stay alone"
  stopInstance "$binary" "$pid"
done

# Uninstalling: the install manifest lists everything that was put in place.
xargs -d '\n' rm -f <"$build/install_manifest.txt"
for gone in "$binary" "$module" "$entry" "$prefix/share/icons/hicolor/scalable/apps/tembrix.svg" \
  "$prefix/share/metainfo/app.tembrix.Tembrix.metainfo.xml"; do
  [ ! -e "$gone" ] || fail "left after uninstall: $gone"
done
echo "user install works"
