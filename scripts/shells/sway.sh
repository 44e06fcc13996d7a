#!/usr/bin/env bash
# Runs a command inside a headless sway 1.7 session: one output, swaybar at
# the top (or bottom) with its tray, and XWayland.
#
#   scripts/shells/sway.sh COMMAND [ARGS...]
#
# Shaped by the environment (optional):
#   TEMBRIX_SHELL_SCREEN  the output's size, WxH (default 1280x800)
#   TEMBRIX_SHELL_PANEL   top or bottom: where swaybar sits (default top)
#   TEMBRIX_SWAY_DEBUG    1: sway logs at debug level (logs/sway.log)
#   TEMBRIX_SHELL_ARTIFACTS  folder that receives the session's logs at exit
#
# sway refuses to run as root, so it runs as the user nobody; the session's
# runtime folder (with sway's Wayland and IPC sockets) belongs to nobody, and
# the session bus lets any user in, so that swaybar (nobody) and the command
# (the caller, usually root) meet on it. A headless sway has no input device:
# a virtual pointer is held for the session so that `swaymsg seat - cursor`
# moves and clicks a real seat pointer; a virtual keyboard likewise gives
# the seat a keyboard, so that surfaces get the keyboard focus, and types
# what the command writes to TEMBRIX_SHELL_KEYS. The command gets
# WAYLAND_DISPLAY, SWAYSOCK, DISPLAY (XWayland), DBUS_SESSION_BUS_ADDRESS,
# HOME, the XDG folders, TEMBRIX_SHELL=sway, TEMBRIX_SHELL_PANEL and
# TEMBRIX_SHELL_KEYS.
#
# Everything runs inside a private /run and network namespace
# (scripts/lan-test-services.sh); every process started here is ended by its
# process group, and whatever detached itself by the session marker in its
# environment.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

if [ "${TEMBRIX_LAN_SERVICES:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "sway.sh: needs root for a private /run and system bus" >&2
    exit 77
  fi
  exec "$top/scripts/lan-test-services.sh" "$0" "$@"
fi
for command in sway swaybar swaymsg grim setpriv dbus-daemon wayland-scanner cc pkg-config; do
  if ! command -v "$command" >/dev/null; then
    echo "sway.sh: $command is missing (scripts/setup.sh shells installs it)" >&2
    exit 77
  fi
done

screen=${TEMBRIX_SHELL_SCREEN:-1280x800}
export TEMBRIX_SHELL=sway TEMBRIX_SHELL_PANEL=${TEMBRIX_SHELL_PANEL:-top}
case "$TEMBRIX_SHELL_PANEL" in
  top | bottom) ;;
  *) echo "sway.sh: TEMBRIX_SHELL_PANEL is top or bottom" >&2; exit 2 ;;
esac
sway_user=nobody
sway_group=$(id -gn "$sway_user")

session=$(mktemp -d /tmp/tembrix-shell-sway-XXXXXX)
# sway (another user) reads its configuration here.
chmod 755 "$session"
export TEMBRIX_SHELL_SESSION=$session TEMBRIX_SHELL_DIR=$session
pids=()

session_pids() {
  local path pid
  for path in $(grep -lzxF "TEMBRIX_SHELL_SESSION=$session" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${path#/proc/}
    pid=${pid%/environ}
    if [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] && [ -e "/proc/$pid" ]; then echo "$pid"; fi
  done
}

cleanup() {
  local status=$?
  trap - EXIT TERM INT HUP
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM -- "-${pids[i]}" 2>/dev/null || true; done
  for _ in $(seq 30); do
    [ -z "$(session_pids)" ] && break
    sleep 0.1
  done
  for pid in $(session_pids); do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${TEMBRIX_SHELL_ARTIFACTS:-}" ]; then
    mkdir -p "$TEMBRIX_SHELL_ARTIFACTS"
    cp -r "$session/logs" "$TEMBRIX_SHELL_ARTIFACTS/" 2>/dev/null || true
  fi
  rm -rf "$session"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

dump_logs() {
  for log in "$session"/logs/*.log; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log") (last lines)" >&2
    tail -n 20 "$log" >&2
  done
}

# start LOGNAME COMMAND...: COMMAND in a process group of its own.
start() {
  local log="$session/logs/$1.log"
  shift
  setsid "$@" </dev/null >"$log" 2>&1 &
  started=$!
  pids+=("$started")
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "sway session: $what did not happen within ${seconds}s" >&2
      dump_logs
      exit 1
    fi
    sleep 0.2
  done
}

# The private environment every process of the session inherits.
export HOME="$session/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$session/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
  "$HOME/Desktop" "$XDG_RUNTIME_DIR" "$session/logs" "$session/sway-home"
chown "$sway_user:$sway_group" "$XDG_RUNTIME_DIR" "$session/sway-home"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY SWAYSOCK DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER \
  XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION GDK_BACKEND \
  QT_QPA_PLATFORM NO_AT_BRIDGE GDK_SCALE GDK_DPI_SCALE
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway XDG_SESSION_DESKTOP=sway DESKTOP_SESSION=sway
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=en
export TEMBRIX_UPDATE_FEED_URL=https://127.0.0.1:9/mac/latest.json
export TEMBRIX_DOWNLOAD_URL=https://127.0.0.1:9/indir

# The session bus, open to every user of the session.
cat >"$session/session-bus.conf" <<'XML'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="*"/></policy>
</busconfig>
XML
start session-bus dbus-daemon "--config-file=$session/session-bus.conf" --nofork --print-address=3 \
  3>"$session/session-bus.address"
wait_for 20 "the session bus" test -s "$session/session-bus.address"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$session/session-bus.address")
export DBUS_SESSION_BUS_ADDRESS

cat >"$session/sway.conf" <<CONF
output * resolution $screen position 0 0 background #303846 solid_color
xwayland enable
default_border none
bar {
  position $TEMBRIX_SHELL_PANEL
  font pango:DejaVu Sans 10
  tray_output *
}
# Children of sway learn XWayland's display from their environment.
exec sh -c 'printf "%s\\n" "\$DISPLAY" > $session/sway-home/display'
CONF

start sway setpriv --reuid="$sway_user" --regid="$sway_group" --clear-groups \
  env HOME="$session/sway-home" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  WLR_HEADLESS_OUTPUTS=1 sway ${TEMBRIX_SWAY_DEBUG:+-d} -c "$session/sway.conf"
sway_pid=$started

wait_for 60 "sway's Wayland socket" test -S "$XDG_RUNTIME_DIR/wayland-1" -o -S "$XDG_RUNTIME_DIR/wayland-0"
for socket in wayland-0 wayland-1; do
  if [ -S "$XDG_RUNTIME_DIR/$socket" ]; then export WAYLAND_DISPLAY=$socket; break; fi
done
ipc_socket() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null; }
wait_for 30 "sway's IPC socket" ipc_socket
SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n1)
export SWAYSOCK
wait_for 30 "XWayland's display" test -s "$session/sway-home/display"
DISPLAY=$(head -n1 "$session/sway-home/display")
export DISPLAY

# The seat gets a pointer and a keyboard for as long as the session lasts;
# key presses written to $TEMBRIX_SHELL_KEYS ("key CODE", Linux input codes)
# reach the focused surface.
wayland-scanner client-header "$top/tests/shells/sway/virtual-input.xml" "$session/virtual-input-client.h"
wayland-scanner private-code "$top/tests/shells/sway/virtual-input.xml" "$session/virtual-input.c"
# shellcheck disable=SC2046
cc -O1 -o "$session/virtual-input" -I "$session" "$top/tests/shells/sway/virtual_input.c" \
  "$session/virtual-input.c" $(pkg-config --cflags --libs wayland-client xkbcommon)
export TEMBRIX_SHELL_KEYS="$session/keys"
mkfifo "$TEMBRIX_SHELL_KEYS"
# Held open here too, so that the helper never sees the end of its input.
exec {keys_fd}<>"$TEMBRIX_SHELL_KEYS"
setsid "$session/virtual-input" <"$TEMBRIX_SHELL_KEYS" >"$session/logs/virtual-input.log" 2>&1 &
pids+=("$!")
wait_for 20 "the virtual pointer and keyboard" grep -q ready "$session/logs/virtual-input.log"

tray_host_registered() {
  gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    IsStatusNotifierHostRegistered 2>/dev/null | grep -q true
}
wait_for 60 "swaybar's StatusNotifierItem host" tray_host_registered
# root's X clients (tests, xdotool) may use the XWayland display.
setpriv --reuid="$sway_user" --regid="$sway_group" --clear-groups env HOME="$session/sway-home" \
  xhost +si:localuser:root >/dev/null 2>&1 || true

status=0
"$@" || status=$?
kill -0 "$sway_pid" 2>/dev/null || { echo "sway.sh: sway exited during the session" >&2; dump_logs; }
exit "$status"
