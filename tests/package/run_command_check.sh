#!/usr/bin/env bash
# Runs the README's first command (./scripts/run.sh) as a new user does, on a
# machine that may never have built anything: first with no desktop at all,
# which must set up and build everything and then fail only for want of a
# display; then on a stand-in desktop (Xvfb and a session bus, installed here
# because a user's machine has a desktop), where Tembrix must come up as the
# windowed app it is without a tray, show the game page and quit on SIGTERM.
# A screenshot of the screen lands in OUT (default /tmp/run-command-check).
#
#   scripts/fresh-root.sh trixie tests/package/run_command_check.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-/tmp/run-command-check}
mkdir -p "$out"
# A home and XDG folders of the check's own, as a new user's.
export HOME=$out/home XDG_CONFIG_HOME=$out/home/.config XDG_DATA_HOME=$out/home/.local/share \
  XDG_CACHE_HOME=$out/home/.cache XDG_RUNTIME_DIR=$out/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Loopback only, and no update feed to reach.
export TEMBRIX_UPDATE_FEED_URL=https://127.0.0.1:9/feed.json

started=$(date +%s)
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$top/scripts/run.sh" >"$out/run-without-display.log" 2>&1 || status=$?
echo "run.sh with no desktop: exit $status after $(( $(date +%s) - started )) s (set-up and build)"
[ -x "$top/build/tembrix" ] || { tail -n 30 "$out/run-without-display.log" >&2; echo "no build/tembrix" >&2; exit 1; }
[ "$status" -ne 0 ] || { echo "run.sh with no display exited 0" >&2; exit 1; }

# The stand-in desktop.
missing=()
for pkg in xvfb x11-utils imagemagick; do
  dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null | grep -qx installed || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends \
    "${missing[@]}" >"$out/desktop-install.log" 2>&1
fi
# Xvfb makes /tmp/.X11-unix itself when it is missing (a fresh machine).
Xvfb :57 -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X57 ] && break; sleep 0.1; done
export DISPLAY=:57

started=$(date +%s%N)
dbus-run-session -- "$top/scripts/run.sh" >"$out/run.log" 2>&1 &
app=$!
shown=""
for _ in $(seq 600); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"Tembrix"'; then shown=yes; break; fi
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$shown" ]; then
  tail -n 30 "$out/run.log" >&2
  echo "run.sh on a desktop: no Tembrix window within 60 s" >&2
  exit 1
fi
echo "run.sh on a desktop: the Tembrix window after $(( ($(date +%s%N) - started) / 1000000 )) ms"
# Give the page time to paint, then look at it.
sleep 4
import -window root "$out/screen.png"
colours=$(convert "$out/screen.png" -colors 16 -unique-colors txt:- | grep -c '#' || true)
echo "screenshot $out/screen.png: $colours colours"
[ "$colours" -gt 3 ] || { echo "the screen is blank" >&2; exit 1; }
pkill -TERM -P "$app" -x tembrix || true
wait "$app" || true
echo "ok"
