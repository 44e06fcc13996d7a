#!/usr/bin/env bash
# Installs the Debian package on this machine with apt-get, starts the
# installed /usr/bin/tembrix in the test session until its tray icon (the
# packaged one) registers and its game page has loaded, then removes the
# package and checks that nothing it installed is left while the user's
# settings stay. It changes the machine while it runs: scripts/test.sh runs it
# only when TEMBRIX_TEST_INSTALL_DEB=1. It refuses to run when a tembrix
# package or any file of the package is already there, installs nothing but
# the package (it checks apt-get's plan first; no recommends) and removes it
# again on any failure.
#
#   deb_install_test.sh DEB   (as root, inside scripts/test-session.sh)
set -euo pipefail
deb=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || fail "installing a package needs root"
if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  fail "needs a display and a session bus: run it through scripts/test-session.sh"
fi

packageStatus() { dpkg-query -W -f='${db:Status-Status}' tembrix 2>/dev/null || true; }
case "$(packageStatus)" in
  "" | not-installed) ;;
  *) fail "a tembrix package is already on this machine ($(packageStatus)); leaving it alone" ;;
esac

work=$(mktemp -d /tmp/tembrix-deb-install-XXXXXX)
apt=(apt-get -o DPkg::Lock::Timeout=900 -y -q --no-install-recommends)
export DEBIAN_FRONTEND=noninteractive
ours=0 app="" watcher=""
cleanup() {
  local status=$?
  set +e
  [ -z "$app" ] || kill "$app" 2>/dev/null
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null
  case "$ours:$(packageStatus)" in
    1:not-installed | 1: | 0:*) ;;
    *)
      echo "removing the tembrix package again" >&2
      "${apt[@]}" purge tembrix >"$work/cleanup.log" 2>&1 || { cat "$work/cleanup.log" >&2; status=1; }
      ;;
  esac
  [ "$status" = 0 ] || tail -n 30 "$work"/*.log >&2
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# Waits (up to a hang limit, not a timing check) until the command succeeds.
waitUntil() {
  local what=$1
  shift
  for _ in $(seq 1500); do "$@" && return 0; sleep 0.2; done
  fail "gave up waiting: $what"
}

# The package's paths, and those of them the machine has already: shared
# folders such as /usr/bin may be there, any file means someone else's copy.
dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); sub(/\/$/, "", $6); if ($6 != "") print $6 }' >"$work/paths"
: >"$work/before"
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  [ -d "$path" ] && [ ! -L "$path" ] || fail "$path is already on this machine; not overwriting it"
  echo "$path" >>"$work/before"
done <"$work/paths"

# apt-get brings in nothing besides the package: what it needs to run is here.
"${apt[@]}" -s install "$deb" >"$work/plan.log" 2>&1 || fail "apt-get cannot install $deb"
others=$(awk '$1 == "Inst" && $2 != "tembrix" { print $2 }' "$work/plan.log" | tr '\n' ' ')
[ -z "$others" ] || fail "installing would bring in more packages: $others"

ours=1
"${apt[@]}" install "$deb" >"$work/install.log" 2>&1 || fail "apt-get install failed"
[ "$(packageStatus)" = installed ] || fail "tembrix is $(packageStatus) after apt-get install"
dpkg -L tembrix | grep -vx '/\.' >"$work/listed"
[ -x /usr/bin/tembrix ] || fail "no /usr/bin/tembrix"
# The desktop database's trigger has made the entry the tembrix: URL handler.
mimeCache=/usr/share/applications/mimeinfo.cache
if command -v update-desktop-database >/dev/null; then
  grep -q '^x-scheme-handler/tembrix=.*tembrix\.desktop' "$mimeCache" ||
    fail "the desktop database does not know the tembrix: handler"
  handler=$(xdg-mime query default x-scheme-handler/tembrix)
  [ "$handler" = tembrix.desktop ] || fail "xdg-mime names '$handler' for tembrix: URLs"
fi

# A tray host's watcher, then the installed app.
# The system's Python: it has the GObject bindings that another python3 first
# on PATH may lack.
/usr/bin/python3 "$here/tray_watcher.py" >"$work/tray" 2>"$work/watcher.log" &
watcher=$!
watcherReady() {
  kill -0 "$watcher" 2>/dev/null || fail "the tray watcher ended: $(cat "$work/watcher.log")"
  grep -qx ready "$work/tray"
}
waitUntil "the tray watcher" watcherReady
# The user's record names a game the page no longer has: the page opens another in its place
# and posts the record with that one (see pageStored below).
settings="$XDG_CONFIG_HOME/tembrix/defaults.json"
mkdir -p "$(dirname "$settings")"
printf '%s\n' '{"tembrix-best": "{\"prefs\":{\"game\":\"retired-game\"}}"}' >"$settings"
/usr/bin/tembrix >"$work/app.log" 2>&1 &
app=$!
waitUntil "process $app to run /usr/bin/tembrix" test "/proc/$app/exe" -ef /usr/bin/tembrix
waitUntil "the icon of process $app to register" awk -v pid="$app" '$1 == pid { found = 1 } END { exit !found }' "$work/tray"
item=$(awk -v pid="$app" '$1 == pid { print $2; exit }' "$work/tray")
itemProperty() {
  gdbus call --session -d "$item" -o /StatusNotifierItem -m org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierItem "$1" | sed -n "s/^(<'\(.*\)'>,)$/\1/p"
}
icon="$(itemProperty IconThemePath)/hicolor/scalable/apps/$(itemProperty IconName).svg"
grep -qxF "$icon" "$work/listed" || fail "the tray icon $icon is not the packaged one"
# Hosts that do not find the icon by name in IconThemePath draw IconPixmap:
# the icon's indigo body at 22 px, alpha first in each pixel.
/usr/bin/python3 - "$item" <<'PY' || fail "IconPixmap does not hold the icon at 22 px"
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
reply = bus.call_sync(sys.argv[1], "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                      GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "IconPixmap")), None,
                      Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
pixmaps = {(width, height): bytes(data) for width, height, data in reply}
data = pixmaps[(22, 22)]
indigo = sum(1 for i in range(0, len(data), 4)
             if data[i] >= 250 and abs(data[i + 1] - 0x4f) <= 12 and abs(data[i + 2] - 0x46) <= 12
             and abs(data[i + 3] - 0xe5) <= 12)
sys.exit(0 if len(data) == 22 * 22 * 4 and indigo >= 100 else 1)
PY

# The page has loaded once its scripts ran and posted the best-scores record
# with the game it opened, which the app keeps in the user's settings.
pageStored() {
  python3 - "$settings" <<'PY' 2>/dev/null
import json, sys
record = json.loads(json.load(open(sys.argv[1]))["tembrix-best"])
sys.exit(0 if record["prefs"]["game"] not in ("", "retired-game") else 1)
PY
}
waitUntil "the installed game page to load and post its record" pageStored
! grep -q "game.html was not found" "$work/app.log" || fail "the installed binary missed its game page"
# The page's web process has loaded the packaged web process module (without
# it the app runs on but never gives the page's free memory back).
module=$(grep -m1 '/tembrix/web-process/.*\.so$' "$work/listed") || fail "the package has no web process module"
# The module is new on this machine (checked above), so any process that maps it is the app's.
moduleMapped() { grep -qsF "$module" /proc/[0-9]*/maps; }
waitUntil "the page's web process to load $module" moduleMapped
kill "$app"
wait "$app" || true
app=""

"${apt[@]}" remove tembrix >"$work/remove.log" 2>&1 || fail "apt-get remove failed"
case "$(packageStatus)" in
  installed | half-installed | unpacked | half-configured) fail "tembrix is still $(packageStatus)" ;;
esac
left=()
while IFS= read -r path; do
  grep -qxF "$path" "$work/before" && continue
  if [ -e "$path" ] || [ -L "$path" ]; then left+=("$path"); fi
done <"$work/listed"
[ ${#left[@]} -eq 0 ] || fail "left after apt-get remove: ${left[*]}"
if [ -e "$mimeCache" ] && grep -q 'tembrix\.desktop' "$mimeCache"; then
  fail "the desktop database still names tembrix.desktop"
fi
pageStored || fail "the user's settings did not survive the removal"
echo "installed, started, registered its icon, loaded its page and web process module, and removed cleanly: $(wc -l <"$work/listed") paths"
