#!/usr/bin/env bash
# Runs a command inside a private desktop session made for tests: a temporary
# HOME with its XDG folders, an Xvfb display with a window manager, and a
# session bus of its own. Nothing of the real user's home is touched.
set -euo pipefail

session=$(mktemp -d /tmp/tembrix-session-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT

export HOME="$session/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$session/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
  "$HOME/Desktop" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=en
export XDG_CURRENT_DESKTOP=tembrix-test
# Network traffic stays on this machine: the update check goes to a closed
# local port unless a test points it at its own server.
export TEMBRIX_UPDATE_FEED_URL="${TEMBRIX_UPDATE_FEED_URL:-https://127.0.0.1:9/linux/latest.json}"
export TEMBRIX_DOWNLOAD_URL="${TEMBRIX_DOWNLOAD_URL:-https://127.0.0.1:9/indir}"

# Xvfb picks a free display number and writes it to the pipe.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp -noreset \
  >"$session/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 display <&"$displayfd" || { echo "Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

if [ "${TEMBRIX_TEST_WM:-openbox}" != none ]; then
  openbox --sm-disable >"$session/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break; sleep 0.1; done
fi

dbus-run-session -- "$@"
