#!/usr/bin/env bash
# Runs a command inside a desktop session with no tray at all: Xvfb, the
# openbox window manager and a session bus, but neither a
# StatusNotifierItem host nor an XEmbed system tray (as on a tiling set-up, or
# stock GNOME without an extension).
#
#   scripts/shells/notray.sh COMMAND [ARGS...]
#
#   TEMBRIX_SHELL_SCREEN  the screen's size, WxH (default 1280x800)
#
# The command gets DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME and the XDG
# folders of the session, and TEMBRIX_SHELL=notray.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
shell_isolate "$0" "$@"
shell_require Xvfb openbox xprop

shell_session notray
export XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=openbox
shell_xvfb "${TEMBRIX_SHELL_SCREEN:-1280x800}"
shell_session_bus
shell_start openbox openbox --sm-disable
shell_wait 60 "openbox" xprop -root _NET_SUPPORTING_WM_CHECK

shell_run "$@"
