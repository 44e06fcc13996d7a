#!/usr/bin/env bash
# Runs a command inside a headless sway session (1.7 and later): one output,
# a bar at the top (or bottom) with its tray (swaybar, or waybar), and
# XWayland.
#
#   scripts/shells/sway.sh COMMAND [ARGS...]
#
# Shaped by the environment (optional):
#   TEMBRIX_SHELL_SCREEN   the output's size, WxH (default 1280x800)
#   TEMBRIX_SHELL_PANEL    top or bottom: where the bar sits (default top)
#   TEMBRIX_SHELL_BAR      swaybar or waybar: the bar hosting the tray
#                          (default swaybar)
#   TEMBRIX_SWAY_DEBUG     1: sway logs at debug level (logs/sway.log)
#   TEMBRIX_VIRTUAL_INPUT  the tembrix-virtual-input helper (default: the one
#                          in TEMBRIX_BUILD_DIR, else build/)
#
# sway refuses to run as root, so it runs as the user nobody; the session's
# runtime folder (with sway's Wayland and IPC sockets) belongs to nobody, and
# the session bus lets any user in, so that swaybar (nobody) and the command
# (the caller, usually root) meet on it. A headless sway has no input device:
# the helper holds a virtual pointer for the session, so that `swaymsg seat -
# cursor` moves and clicks a real seat pointer, and a virtual keyboard, so
# that surfaces get the keyboard focus; it types what the command writes to
# TEMBRIX_SHELL_KEYS. The command gets WAYLAND_DISPLAY, SWAYSOCK, DISPLAY
# (XWayland), DBUS_SESSION_BUS_ADDRESS, HOME and the XDG folders of the
# session, TEMBRIX_SHELL=sway, TEMBRIX_SHELL_PANEL, TEMBRIX_SHELL_BAR and
# TEMBRIX_SHELL_KEYS.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
shell_isolate "$0" "$@"
shell_require sway swaybar swaymsg grim setpriv dbus-daemon gdbus xhost
helper=${TEMBRIX_VIRTUAL_INPUT:-${TEMBRIX_BUILD_DIR:-$shell_top/build}/tests/shells/tembrix-virtual-input}
if [ ! -x "$helper" ]; then
  shell_skip "sway.sh: $helper is missing (build the tests first)"
fi

screen=${TEMBRIX_SHELL_SCREEN:-1280x800}
export TEMBRIX_SHELL_PANEL=${TEMBRIX_SHELL_PANEL:-top}
case "$TEMBRIX_SHELL_PANEL" in
  top | bottom) ;;
  *) echo "sway.sh: TEMBRIX_SHELL_PANEL is top or bottom" >&2; exit 2 ;;
esac
export TEMBRIX_SHELL_BAR=${TEMBRIX_SHELL_BAR:-swaybar}
bar=$TEMBRIX_SHELL_BAR
case "$bar" in
  swaybar) ;;
  waybar) shell_require_packaged waybar waybar ;;
  *) echo "sway.sh: TEMBRIX_SHELL_BAR is swaybar or waybar" >&2; exit 2 ;;
esac
sway_user=nobody
sway_group=$(id -gn "$sway_user")

shell_session sway
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway XDG_SESSION_DESKTOP=sway DESKTOP_SESSION=sway
# sway (another user) reads its configuration here and owns the runtime folder.
chmod 755 "$shell_dir"
mkdir -p "$shell_dir/sway-home"
chown "$sway_user:$sway_group" "$XDG_RUNTIME_DIR" "$shell_dir/sway-home"

# What runs a command as the user sway runs as.
as_sway_user=(setpriv --reuid="$sway_user" --regid="$sway_group" --clear-groups env HOME="$shell_dir/sway-home")

# The session bus, open to every user of the session.
cat >"$shell_dir/session-bus.conf" <<'XML'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="*"/></policy>
</busconfig>
XML
shell_session_bus "$shell_dir/session-bus.conf"

if [ "$bar" = swaybar ]; then
  bar_conf="bar {
  position $TEMBRIX_SHELL_PANEL
  font pango:DejaVu Sans 10
  tray_output *
}"
else
  # waybar with its tray alone, on a flat colour unlike the background (the
  # tests find the bar and the icon by their pixels).
  mkdir -p "$shell_dir/waybar"
  cat >"$shell_dir/waybar/config" <<JSON
{ "layer": "top", "position": "$TEMBRIX_SHELL_PANEL", "height": 24,
  "modules-left": [], "modules-center": [], "modules-right": ["tray"],
  "tray": { "icon-size": 16, "spacing": 6 } }
JSON
  cat >"$shell_dir/waybar/style.css" <<'CSS'
* { font-family: "DejaVu Sans"; font-size: 12px; border: none; border-radius: 0; min-height: 0; }
window#waybar { background: #101418; color: #ffffff; }
#tray { padding: 0 6px; }
CSS
  touch "$shell_dir/logs/waybar.log"
  chown "$sway_user:$sway_group" "$shell_dir/logs/waybar.log"
  bar_conf="exec waybar -c $shell_dir/waybar/config -s $shell_dir/waybar/style.css >$shell_dir/logs/waybar.log 2>&1"
fi

cat >"$shell_dir/sway.conf" <<CONF
output * resolution $screen position 0 0 background #303846 solid_color
xwayland enable
default_border none
$bar_conf
# Children of sway learn XWayland's display from their environment.
exec sh -c 'printf "%s\\n" "\$DISPLAY" > $shell_dir/sway-home/display'
CONF

shell_start sway "${as_sway_user[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  WLR_HEADLESS_OUTPUTS=1 sway ${TEMBRIX_SWAY_DEBUG:+-d} -c "$shell_dir/sway.conf"
sway_pid=$shell_pid

wayland_socket() { compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" >/dev/null; }
shell_wait 60 "sway's Wayland socket" wayland_socket
WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-[0-9]" | head -n1)")
export WAYLAND_DISPLAY
ipc_socket() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null; }
shell_wait 30 "sway's IPC socket" ipc_socket
SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n1)
export SWAYSOCK
shell_wait 30 "XWayland's display" test -s "$shell_dir/sway-home/display"
DISPLAY=$(head -n1 "$shell_dir/sway-home/display")
export DISPLAY

# The seat's pointer and keyboard for as long as the session lasts; key
# presses written to $TEMBRIX_SHELL_KEYS ("key CODE", Linux input codes)
# reach the focused surface.
export TEMBRIX_SHELL_KEYS="$shell_dir/keys"
mkfifo "$TEMBRIX_SHELL_KEYS"
shell_start virtual-input "$helper" "$TEMBRIX_SHELL_KEYS"
shell_wait 20 "the virtual pointer and keyboard" grep -q ready "$shell_dir/logs/virtual-input.log"

shell_wait 60 "$bar's StatusNotifierItem host" shell_tray_host_registered
# root's X clients (the tests' other window, X11 questions) may use XWayland.
"${as_sway_user[@]}" xhost +si:localuser:root >/dev/null 2>&1 || true

status=0
shell_run "$@" || status=$?
kill -0 "$sway_pid" 2>/dev/null || { echo "sway.sh: sway exited during the session" >&2; shell_dump_logs; }
exit "$status"
