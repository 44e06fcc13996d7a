#!/usr/bin/env bash
# Runs a command inside a headless GNOME Shell 43 session on Wayland with
# XWayland, with the AppIndicator extension (the StatusNotifierItem host of
# most GNOME desktops) switched on.
#
#   scripts/shells/gnome.sh COMMAND [ARGS...]
#
# Shaped by the environment (optional):
#   TEMBRIX_SHELL_SCREEN     the virtual monitor's size, WxH (default 1280x800)
#   TEMBRIX_SHELL_EXTENSION  0: stock GNOME without the extension, so no tray at all
#
# The shell runs with --unsafe-mode, which opens org.gnome.Shell.Eval and the
# screenshot interface to the tests. The command gets DISPLAY and XAUTHORITY
# of XWayland, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME and the XDG
# folders of the session, and TEMBRIX_SHELL=gnome.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
shell_isolate "$0" "$@"
shell_require gnome-shell Xwayland gsettings gdbus
extension=ubuntu-appindicators@ubuntu.com
if [ "${TEMBRIX_SHELL_EXTENSION:-1}" != 0 ] && [ ! -d "/usr/share/gnome-shell/extensions/$extension" ]; then
  shell_skip "gnome.sh: the AppIndicator extension is not installed (scripts/setup.sh shells)"
fi
screen=${TEMBRIX_SHELL_SCREEN:-1280x800}

shell_session gnome
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome
shell_session_bus

gsettings set org.gnome.shell disable-user-extensions false
if [ "${TEMBRIX_SHELL_EXTENSION:-1}" != 0 ]; then
  gsettings set org.gnome.shell enabled-extensions "['$extension']"
fi
# Nothing moves by itself: no animations, no welcome tour.
gsettings set org.gnome.desktop.interface enable-animations false
gsettings set org.gnome.shell welcome-dialog-last-shown-version '99'

shell_start gnome-shell gnome-shell --headless --wayland --virtual-monitor "$screen" --unsafe-mode
export WAYLAND_DISPLAY=wayland-0

gnome_eval() { "$shell_python" "$here/gnome_eval.py" "$@"; }
shell_wait 120 "GNOME Shell's start-up" gnome_eval --expect true \
  'Main.layoutManager._startingUp === false && !!imports.gi.GLib.getenv("DISPLAY")'
if [ "${TEMBRIX_SHELL_EXTENSION:-1}" != 0 ]; then
  shell_wait 120 "the StatusNotifierItem host" shell_tray_host_registered
fi

# The shell opens the overview at start and, as root, shows a banner about
# the privileged user: close both, as a user would.
gnome_eval 'Main.overview.hide(); Main.messageTray.getSources().forEach(s => s.destroy()); true' >/dev/null
shell_wait 60 "the overview to close" gnome_eval --expect false 'Main.overview.visible'

DISPLAY=$(gnome_eval 'imports.gi.GLib.getenv("DISPLAY")')
XAUTHORITY=$(gnome_eval 'imports.gi.GLib.getenv("XAUTHORITY") || ""')
export DISPLAY XAUTHORITY

shell_run "$@"
