#!/usr/bin/env bash
# Runs a command inside a private desktop session made for tests: a temporary
# HOME with its XDG folders, an Xvfb display with a window manager, and a
# session bus of its own. Nothing of the real user's home is touched.
#
#   TEMBRIX_TEST_SCREEN=WxHxD        the screen (default 1280x1024x24)
#   TEMBRIX_TEST_MONITORS="WxH WxH"  several monitors side by side instead, on an
#                                    X server with the dummy video driver (RandR
#                                    outputs, as GTK needs to see monitors)
#   TEMBRIX_TEST_WM=none             no window manager (default openbox)
set -euo pipefail

session=$(mktemp -d /tmp/tembrix-session-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # A web process ending after the test may still write its caches for a moment.
  for _ in 1 2 3 4 5; do rm -rf "$session" 2>/dev/null && return; sleep 1; done
  rm -rf "$session" || true
}
trap cleanup EXIT

export HOME="$session/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$session/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
  "$HOME/Desktop" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SWAYSOCK DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=en
export XDG_CURRENT_DESKTOP=tembrix-test
# Network traffic stays on this machine: the update check goes to a closed
# local port unless a test points it at its own server.
export TEMBRIX_UPDATE_FEED_URL="${TEMBRIX_UPDATE_FEED_URL:-https://127.0.0.1:9/linux/latest.json}"
export TEMBRIX_DOWNLOAD_URL="${TEMBRIX_DOWNLOAD_URL:-https://127.0.0.1:9/indir}"

# The X server picks a free display number and writes it to the pipe.
exec {displayfd}<> <(:)
if [ -n "${TEMBRIX_TEST_MONITORS:-}" ]; then
  cat >"$session/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 512000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 8192 4096
  EndSubSection
EndSection
CONF
  Xorg -displayfd "$displayfd" -config "$session/xorg.conf" -logfile "$session/xorg.log" \
    -nolisten tcp -noreset -novtswitch -sharevts >"$session/xorg.out" 2>&1 &
  pids+=($!)
  read -r -t 30 display <&"$displayfd" || { echo "Xorg did not start" >&2; cat "$session/xorg.log" >&2; exit 1; }
  export DISPLAY=":$display"
  # One dummy output per monitor, left to right, the first one primary.
  x=0 output=0 modes=" " xrandr_args=()
  for size in $TEMBRIX_TEST_MONITORS; do
    w=${size%x*} h=${size#*x} mode="tembrix-$size"
    if [[ "$modes" != *" $mode "* ]]; then
      # cvt's timings, with the exact size (cvt rounds widths to 8 pixels).
      # shellcheck disable=SC2046 # the modeline's numbers are separate arguments
      xrandr --newmode "$mode" $(cvt "$w" "$h" 60 | awk -v w="$w" -v h="$h" \
        '/^Modeline/ { $4 = w; $8 = h; $1 = $2 = ""; print }')
      modes+="$mode "
    fi
    xrandr --addmode "DUMMY$output" "$mode"
    xrandr_args+=(--output "DUMMY$output" --mode "$mode" --pos "${x}x0")
    [ "$output" = 0 ] && xrandr_args+=(--primary)
    x=$((x + w)) output=$((output + 1))
  done
  xrandr "${xrandr_args[@]}"
  # A full query has the driver report the new outputs as connected; GTK
  # only reads the current state and skips disconnected outputs.
  xrandr --query >/dev/null
else
  Xvfb -displayfd "$displayfd" -screen 0 "${TEMBRIX_TEST_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    >"$session/xvfb.log" 2>&1 &
  pids+=($!)
  read -r -t 20 display <&"$displayfd" || { echo "Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$display"
fi

if [ "${TEMBRIX_TEST_WM:-openbox}" != none ]; then
  openbox --sm-disable >"$session/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && break; sleep 0.1; done
fi

dbus-run-session -- "$@"
