#!/usr/bin/env bash
# Runs a command with the services the LAN tests need, isolated from the
# machine's own: inside private mount and network namespaces (unshare -m -n:
# a tmpfs on /run and a loopback of its own, so that test runs side by side
# never see each other's services), a private system dbus-daemon and an
# avahi-daemon limited to loopback
# (allow-interfaces=lo, use-ipv6=no) from a configuration made in a temporary
# folder. Both are stopped afterwards; the command's exit status is returned.
#
#   scripts/lan-test-services.sh COMMAND [ARGS...]
#
# Needs root (or CAP_SYS_ADMIN) for unshare. Inside, TEMBRIX_LAN_SERVICES=1 is
# set so that the tests that need a real avahi-daemon know they can run, and
# TEMBRIX_AVAHI_CONF names the daemon configuration (tests that stop and
# restart the daemon use it).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

if [ "${TEMBRIX_LAN_INNER:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ] || ! command -v avahi-daemon >/dev/null || ! command -v dbus-daemon >/dev/null; then
    # Without root (or the daemons) the command runs as it is; the tests that
    # need a real avahi-daemon then skip themselves.
    echo "lan-test-services: not root or no avahi-daemon; running without the LAN test services" >&2
    exec "$@"
  fi
  exec env TEMBRIX_LAN_INNER=1 unshare -m -n --propagation private -- "$0" "$@"
fi
unset TEMBRIX_LAN_INNER
ip link set lo up

conf=$(mktemp -d /tmp/tembrix-lan-XXXXXX)
dbus_pid="" avahi_pid=""
stop_services() {
  # A test may have restarted the daemon: the pid file names the current one.
  current=$(cat /run/avahi-daemon/pid 2>/dev/null || true)
  [ -n "$current" ] && avahi_pid=$current
  if [ -n "$avahi_pid" ]; then kill "$avahi_pid" 2>/dev/null || true; fi
  if [ -n "$dbus_pid" ]; then kill "$dbus_pid" 2>/dev/null || true; fi
  for _ in $(seq 50); do
    alive=0
    for pid in $avahi_pid $dbus_pid; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  rm -rf "$conf"
}
trap stop_services EXIT

# The machine's /run stays untouched: everything below lands in this tmpfs,
# which disappears with the mount namespace.
mount -n -t tmpfs -o mode=0755 tembrix-lan-run /run
# The test display's socket file too: WebKit's sandboxed web process reaches
# the display only through it (not through the abstract socket of this network
# namespace), and runs side by side would replace each other's X0. A machine
# where no X server has run yet has no such folder: make it as the X server
# would (world-writable, sticky) so that there is something to mount on.
[ -d /tmp/.X11-unix ] || mkdir -m 1777 -p /tmp/.X11-unix
mount -n -t tmpfs -o mode=1777 tembrix-lan-x11 /tmp/.X11-unix
mkdir -p /run/dbus /run/avahi-daemon
rm -f /run/dbus/pid

dbus-daemon --system --fork --print-pid=3 3>"$conf/dbus.pid"
dbus_pid=$(cat "$conf/dbus.pid")
for _ in $(seq 50); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.1; done

cat >"$conf/avahi-daemon.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
[reflector]
[rlimits]
CONF
avahi-daemon --daemonize --no-drop-root --no-chroot --no-rlimits -f "$conf/avahi-daemon.conf" \
  2>"$conf/avahi.log" || { cat "$conf/avahi.log" >&2; exit 1; }
for _ in $(seq 100); do
  avahi_pid=$(cat /run/avahi-daemon/pid 2>/dev/null || true)
  [ -n "$avahi_pid" ] && avahi-daemon --check 2>/dev/null && break
  sleep 0.1
done
# The daemon is usable once it answers on the bus.
for _ in $(seq 100); do
  dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
    org.freedesktop.Avahi.Server.GetVersionString >/dev/null 2>&1 && break
  sleep 0.1
done

export TEMBRIX_LAN_SERVICES=1 TEMBRIX_AVAHI_CONF="$conf/avahi-daemon.conf"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
status=0
"$@" || status=$?
exit "$status"
