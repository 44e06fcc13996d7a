#!/usr/bin/env bash
# Runs a command inside a headless Plasma session (5.27, or 6 where
# plasmashell is built on Qt 6): KWin on Wayland with a
# virtual output and XWayland, and plasmashell with its default panel (at the
# bottom, with the system tray).
#
#   scripts/shells/plasma.sh COMMAND [ARGS...]
#
# Shaped by the environment (optional):
#   TEMBRIX_SHELL_SCREEN  the output's size, WxH (default 1280x800)
#
# KWin runs with its permission checks off, so that any client may use its
# fake-input protocol (pointer clicks) and its screenshot interface. Its
# binary carries a file capability (cap_sys_resource) that containers refuse,
# so a plain copy of it runs. plasmashell runs with Qt's accessibility on:
# its tray items are then buttons in the AT-SPI tree, named by the item's
# title, with their screen extents. The command gets DISPLAY and XAUTHORITY of
# XWayland, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME and the XDG
# folders of the session, and TEMBRIX_SHELL=plasma.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
shell_isolate "$0" "$@"
shell_require kwin_wayland plasmashell Xwayland gdbus
# Plasma 6 runs on Qt 6, Plasma 5 on Qt 5: each needs its Qt's Wayland platform.
plasmashell_libraries=$(ldd "$(command -v plasmashell)" 2>/dev/null || true)
if [[ $plasmashell_libraries == *libQt6Core* ]]; then
  plasma_version=6 qt_wayland=qt6/plugins/platforms/libqwayland-generic.so qt_wayland_package=qt6-wayland
else
  plasma_version=5 qt_wayland=qt5/plugins/platforms/libqwayland-generic.so qt_wayland_package=qtwayland5
fi
if [ ! -e "/usr/lib/x86_64-linux-gnu/$qt_wayland" ]; then
  echo "plasma.sh: Qt's Wayland platform ($qt_wayland_package) is missing (scripts/setup.sh shells)" >&2
  exit 77
fi
screen=${TEMBRIX_SHELL_SCREEN:-1280x800}

shell_session plasma
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE DESKTOP_SESSION=plasma
export KDE_FULL_SESSION=true KDE_SESSION_VERSION=$plasma_version
shell_session_bus

cp /usr/bin/kwin_wayland "$shell_dir/kwin_wayland"
export WAYLAND_DISPLAY=wayland-0
shell_start kwin env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
  "$shell_dir/kwin_wayland" --virtual --xwayland --no-lockscreen \
  --width "${screen%x*}" --height "${screen#*x}" --socket "$WAYLAND_DISPLAY"
kwin_pid=$shell_pid

# XWayland's display and its authority file are on the command line KWin
# gave its Xwayland child.
xwayland_args() {
  local child
  for child in $(cat /proc/"$kwin_pid"/task/*/children 2>/dev/null); do
    if [ "$(cat /proc/"$child"/comm 2>/dev/null)" = Xwayland ]; then
      tr '\0' '\n' <"/proc/$child/cmdline"
      return 0
    fi
  done
  return 1
}
# The X display KWin listens on, from the sockets it holds (KWin 6 starts
# XWayland only when the first X client connects).
kwin_x_display() {
  local fd inode inodes=() path
  for fd in /proc/"$kwin_pid"/fd/*; do
    inode=$(readlink "$fd" 2>/dev/null) || continue
    [[ $inode == socket:\[*\] ]] && inodes+=("${inode:8:-1}")
  done
  [ ${#inodes[@]} -gt 0 ] || return 1
  path=$(awk -v inodes=" ${inodes[*]} " 'index(inodes, " " $7 " ") && $8 ~ /\.X11-unix\/X[0-9]+$/ { print $8; exit }' \
    /proc/"$kwin_pid"/net/unix)
  [ -n "$path" ] && echo ":${path##*/X}"
}
xwayland_started() {
  xwayland_args >/dev/null && return 0
  local display
  display=$(kwin_x_display) || return 1
  # Any connection starts it; this one may be refused for want of the
  # authority file, which the started XWayland's command line then names.
  DISPLAY=$display timeout 5 xprop -root >/dev/null 2>&1 || true
  xwayland_args >/dev/null
}
shell_wait 120 "KWin's Wayland socket" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
shell_wait 120 "XWayland" xwayland_started
args=$(xwayland_args)
DISPLAY=$(grep -m1 '^:' <<<"$args")
export DISPLAY
# KWin may run XWayland without an authority file.
XAUTHORITY=$(grep -A1 -x -- -auth <<<"$args" | tail -n1 || true)
if [ -n "$XAUTHORITY" ]; then export XAUTHORITY; else unset XAUTHORITY; fi
shell_wait 120 "XWayland to answer" xprop -root _NET_SUPPORTING_WM_CHECK

shell_start plasmashell env QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  plasmashell --no-respawn
shell_wait 180 "the StatusNotifierItem host" shell_tray_host_registered

shell_run "$@"
