#!/usr/bin/env bash
# Runs a command inside a headless XFCE 4.18 session on Xvfb: xfwm4 and one
# xfce4-panel whose Status Tray hosts StatusNotifierItems and XEmbed icons.
#
#   scripts/shells/xfce.sh COMMAND [ARGS...]
#
# Shaped by the environment (all optional):
#   TEMBRIX_SHELL_SCREEN    one monitor's size, WxH (default 1280x800)
#   TEMBRIX_SHELL_MONITORS  1 or 2: two monitors side by side on one X screen
#                           (an Xorg server with its dummy driver instead of Xvfb);
#                           the panel on the left one, the right one primary
#   TEMBRIX_SHELL_PANEL     top or bottom (default top)
#   TEMBRIX_SHELL_SCALE     1 or 2: the session's GDK_SCALE; sizes are then in device pixels
#   TEMBRIX_SHELL_TRAY      sni (default) or xembed: the session bus refuses the
#                           StatusNotifierWatcher names, leaving only the XEmbed tray
#
# The command gets DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME and the XDG folders
# of the session, TEMBRIX_SHELL=xfce and TEMBRIX_SHELL_TRAY.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
shell_isolate "$0" "$@"
shell_require Xvfb xfce4-panel xfwm4 xrandr gdbus
xfconfd=/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd
[ -x "$xfconfd" ] || xfconfd=$(command -v xfconfd || echo /usr/lib/xfce4/xfconf/xfconfd)

screen=${TEMBRIX_SHELL_SCREEN:-1280x800}
monitors=${TEMBRIX_SHELL_MONITORS:-1}
scale=${TEMBRIX_SHELL_SCALE:-1}
panel_side=${TEMBRIX_SHELL_PANEL:-top}
export TEMBRIX_SHELL_TRAY=${TEMBRIX_SHELL_TRAY:-sni}
width=$((${screen%x*} * scale))
height=$((${screen#*x} * scale))

shell_session xfce
export XDG_CURRENT_DESKTOP=XFCE XDG_SESSION_TYPE=x11 XDG_SESSION_DESKTOP=xfce DESKTOP_SESSION=xfce
[ "$scale" != 1 ] && export GDK_SCALE=$scale

if [ "$monitors" -gt 1 ]; then
  # Xvfb has a single output and keeps no RandR monitors a client defines;
  # the Xorg server's dummy driver has sixteen outputs to switch on.
  shell_require Xorg cvt
  conf="$shell_dir/xorg"
  mkdir -p "$conf"
  cat >"$conf/dummy.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $((width * monitors)) $height
  EndSubSection
EndSection
CONF
  exec {fd}<> <(:)
  shell_start xorg Xorg -displayfd "$fd" -config "$conf/dummy.conf" -configdir "$conf" \
    -logfile "$shell_dir/logs/xorg-server.log" -noreset -nolisten tcp -novtswitch -sharevts
  read -r -t 60 display <&"$fd" || { shell_dump_logs; shell_skip "Xorg did not start"; }
  exec {fd}>&-
  export DISPLAY=":$display"
  read -r -a modeline <<<"$(cvt "$width" "$height" 60 | sed -n 's/^Modeline //p' | tr -d '"')"
  xrandr --newmode "${modeline[@]}"
  outputs=()
  for ((m = 0; m < monitors; m++)); do
    xrandr --addmode "DUMMY$m" "${modeline[0]}"
    outputs+=(--output "DUMMY$m" --mode "${modeline[0]}" --pos "$((m * width))x0")
  done
  # The panel stays on the first monitor (xfce4-panel 4.18 loads no plugins
  # when its output-name names another one); the primary monitor is the
  # other one, so that "the primary monitor" is the wrong place for a popup.
  xrandr "${outputs[@]}" --output "DUMMY$((monitors - 1))" --primary
else
  shell_xvfb "${width}x$height"
fi

bus_config="$shell_dir/session-bus.conf"
{
  echo '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"'
  echo ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">'
  echo '<busconfig><include>/usr/share/dbus-1/session.conf</include>'
  if [ "$TEMBRIX_SHELL_TRAY" = xembed ]; then
    # No StatusNotifierWatcher can appear: the tray embeds XEmbed icons only.
    echo '<policy context="mandatory"><deny own="org.kde.StatusNotifierWatcher"/>'
    echo '<deny own="org.freedesktop.StatusNotifierWatcher"/></policy>'
  fi
  echo '</busconfig>'
} >"$bus_config"
shell_session_bus "$bus_config"

# One panel along the chosen edge: a spacer, then the Status Tray at the end.
case "$panel_side" in
  top) position="p=6;x=0;y=0" ;;
  bottom) position="p=8;x=0;y=0" ;;
  *) echo "xfce.sh: TEMBRIX_SHELL_PANEL is top or bottom" >&2; exit 2 ;;
esac
channels="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
mkdir -p "$channels"
cat >"$channels/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="$position"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
XML

shell_start xfconfd "$xfconfd"
shell_wait 60 "xfconfd on the bus" gdbus call --session -d org.xfce.Xfconf -o /org/xfce/Xfconf \
  -m org.freedesktop.DBus.Peer.Ping
shell_start xfwm4 xfwm4 --compositor=off --sm-client-disable
shell_wait 60 "xfwm4" xprop -root _NET_SUPPORTING_WM_CHECK
shell_start xfce4-panel xfce4-panel --sm-client-disable
if [ "$TEMBRIX_SHELL_TRAY" = xembed ]; then
  shell_wait 120 "the XEmbed tray" "$shell_python" "$here/x11_selection_owned.py" _NET_SYSTEM_TRAY_S0
else
  shell_wait 120 "the StatusNotifierItem host" shell_tray_host_registered
fi

# The panel is in place once the window manager keeps its edge free.
panel_reserved() {
  local area
  area=$(xprop -root _NET_WORKAREA) && [[ $area == *=* ]] &&
    [[ $area != *"= 0, 0, $((width * monitors)), $height,"* ]]
}
shell_wait 60 "the panel's edge to be reserved" panel_reserved

shell_run "$@"
