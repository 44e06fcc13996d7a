#!/usr/bin/env bash
# Runs a command inside a headless Plasma session (5.27, or 6 where
# plasmashell is built on Qt 6): KWin on Wayland with XWayland, and
# plasmashell with its default panel (at the bottom, with the system tray).
#
#   scripts/shells/plasma.sh COMMAND [ARGS...]
#
# Shaped by the environment (optional):
#   TEMBRIX_SHELL_SCREEN   each output's size in logical pixels, WxH (default 1280x800)
#   TEMBRIX_SHELL_SCALE    Plasma 6: the outputs' scale, 1, 1.5 or 2 (default 1)
#   TEMBRIX_SHELL_OUTPUTS  Plasma 6: 1, or 2 outputs side by side (default 1)
#   TEMBRIX_SHELL_PLASMA   6: the session must be Plasma 6 (skipped where it is not)
#
# Plasma 5.27's KWin runs with a virtual output and reads the screen through
# its screenshot interface. Plasma 6's KWin runs as a window of a private
# Xvfb instead (its X11-windowed backend, one X window per output): KWin
# draws the outputs there in device pixels, wherever it composites (OpenGL
# or, on a machine without a GPU render node, QPainter, which has no
# screenshot interface), and the tests read the screen from that Xvfb. Its
# outputs get their scale and places from KWin's output configuration,
# written before it starts. Plasma 6 also runs kded6, which gives X11 apps
# the desktop's scale through XSETTINGS (the GTK settings module, where
# installed) as a Plasma session does.
#
# KWin runs with its permission checks off, so that any client may use its
# fake-input protocol (pointer clicks) and its screenshot interface. Its
# binary carries a file capability (cap_sys_resource) that containers refuse,
# so a plain copy of it runs. plasmashell runs with Qt's accessibility on:
# its tray items are then buttons in the AT-SPI tree, named by the item's
# title, with their screen extents. The command gets DISPLAY and XAUTHORITY of
# XWayland, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME and the XDG
# folders of the session, and TEMBRIX_SHELL=plasma; on Plasma 6 also
# TEMBRIX_SHELL_SCREEN_X (the Xvfb that shows KWin's outputs: only for
# reading the screen), TEMBRIX_SHELL_SCALE and TEMBRIX_SHELL_OUTPUTS.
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
  shell_skip "plasma.sh: Qt's Wayland platform ($qt_wayland_package) is missing (scripts/setup.sh shells)"
fi
if [ "${TEMBRIX_SHELL_PLASMA:-$plasma_version}" != "$plasma_version" ]; then
  shell_not_on_this_release "plasma.sh: Plasma $plasma_version is installed, not ${TEMBRIX_SHELL_PLASMA} (skipped)"
fi
screen=${TEMBRIX_SHELL_SCREEN:-1280x800}
scale=${TEMBRIX_SHELL_SCALE:-1}
outputs=${TEMBRIX_SHELL_OUTPUTS:-1}
if [ "$plasma_version" = 5 ] && { [ "$scale" != 1 ] || [ "$outputs" != 1 ]; }; then
  shell_not_on_this_release "plasma.sh: scaled or several outputs are set up on Plasma 6 only (skipped)"
fi
case "$scale" in 1 | 1.5 | 2) ;; *) echo "plasma.sh: TEMBRIX_SHELL_SCALE is 1, 1.5 or 2" >&2; exit 2 ;; esac
case "$outputs" in 1 | 2) ;; *) echo "plasma.sh: TEMBRIX_SHELL_OUTPUTS is 1 or 2" >&2; exit 2 ;; esac
if [ "$plasma_version" = 6 ]; then shell_require Xvfb; fi
if [ "$scale" != 1 ]; then
  # Without them X11 apps are never told the scale, and draw at 1x.
  shell_require xsettingsd kded6
  if [ ! -e /usr/lib/x86_64-linux-gnu/qt6/plugins/kf6/kded/gtkconfig.so ]; then
    shell_skip "plasma.sh: kded's GTK settings module (kde-config-gtk-style) is missing (scripts/setup.sh shells)"
  fi
fi

shell_session plasma
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE DESKTOP_SESSION=plasma
export KDE_FULL_SESSION=true KDE_SESSION_VERSION=$plasma_version
shell_session_bus

cp /usr/bin/kwin_wayland "$shell_dir/kwin_wayland"
export WAYLAND_DISPLAY=wayland-0
width=${screen%x*} height=${screen#*x}
if [ "$plasma_version" = 5 ]; then
  backend=(--virtual)
else
  # The outputs in device pixels; KWin opens one window of that size per
  # output, all at the Xvfb's top left corner (the driver moves them apart).
  device_width=$("$shell_python" -c "print(round($width * $scale))")
  device_height=$("$shell_python" -c "print(round($height * $scale))")
  shell_xvfb "$((device_width * outputs))x$device_height"
  TEMBRIX_SHELL_SCREEN_X=$DISPLAY
  unset DISPLAY
  export TEMBRIX_SHELL_SCREEN_X TEMBRIX_SHELL_SCALE=$scale TEMBRIX_SHELL_OUTPUTS=$outputs
  "$shell_python" "$here/kwin_output_config.py" "$XDG_CONFIG_HOME/kwinoutputconfig.json" \
    "$width" "$height" "$scale" "$outputs"
  # KWin reads its X server from --x11-display only: DISPLAY stays unset for
  # it and for everything else, which gets XWayland's.
  backend=(--x11-display "$TEMBRIX_SHELL_SCREEN_X" --scale "$scale" --output-count "$outputs")
fi
shell_start kwin env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
  "$shell_dir/kwin_wayland" "${backend[@]}" --xwayland --no-lockscreen \
  --width "$width" --height "$height" --socket "$WAYLAND_DISPLAY"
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

if [ "$plasma_version" = 6 ] && command -v kded6 >/dev/null; then
  shell_start kded env QT_QPA_PLATFORM=wayland kded6
fi
shell_start plasmashell env QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  plasmashell --no-respawn
shell_wait 180 "the StatusNotifierItem host" shell_tray_host_registered

shell_run "$@"
