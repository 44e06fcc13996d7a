# Shared by the scripts that start a desktop shell headless and run a command
# inside it (scripts/shells/NAME.sh COMMAND...). Sourced, not run.
#
# Everything such a session starts is private: HOME, the XDG folders and
# XDG_RUNTIME_DIR point into a temporary folder before any bus starts; the
# system bus and /run are those of scripts/lan-test-services.sh (a tmpfs on
# /run in a mount namespace of its own, a network namespace with only
# loopback). Every process started here carries TEMBRIX_SHELL_SESSION in its
# environment, so that the clean-up also finds what the shell or its buses
# spawned and detached; nothing else is ever signalled.
#
# Set by the caller (optional):
#   TEMBRIX_SHELL_ARTIFACTS  folder that receives the session's logs at exit

shell_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The helpers use python3-gi, which is Debian's: run Debian's python3 even
# where another one comes first on PATH.
shell_python=/usr/bin/python3

# shell_skip MESSAGE...: the shell cannot start here: the session ends with
# status 77, which the tests count as skipped. In CI (CI=true), whose machine
# has every package of this release's lists, that is a failure instead.
shell_skip() {
  echo "$*" >&2
  if [ "${CI:-}" = true ]; then
    echo "shell session: CI has every package of the lists installed: a shell that cannot start fails" >&2
    exit 1
  fi
  exit 77
}

# shell_not_on_this_release MESSAGE...: the shell (or the variant asked for)
# is not part of this Debian release; skipped everywhere, CI too.
shell_not_on_this_release() {
  echo "$*" >&2
  exit 77
}

# shell_isolate SCRIPT ARGS...: runs SCRIPT again inside the private /run and
# network namespace unless it already is inside them. Needs root.
shell_isolate() {
  if [ "${TEMBRIX_LAN_SERVICES:-}" = 1 ]; then return 0; fi
  if [ "$(id -u)" -ne 0 ]; then
    shell_skip "$(basename "$1"): needs root for a private /run and system bus"
  fi
  exec "$shell_top/scripts/lan-test-services.sh" "$@"
}

# shell_require COMMAND...: skips (shell_skip) when one is missing.
shell_require() {
  local missing=()
  for command in "$@"; do command -v "$command" >/dev/null || missing+=("$command"); done
  if [ ${#missing[@]} -gt 0 ]; then
    shell_skip "shell session: missing ${missing[*]} (scripts/setup.sh shells installs them)"
  fi
}

# shell_listed PACKAGE: true when this release's shell lists name PACKAGE
# (scripts/packages/shells.txt, or shells-CODENAME.txt as setup.sh reads them).
shell_listed() {
  local release
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  cat "$shell_top/scripts/packages/shells.txt" "$shell_top/scripts/packages/shells-$release.txt" 2>/dev/null |
    grep -qx "$1"
}

# shell_require_packaged PACKAGE COMMAND: as shell_require, but where this
# release's lists do not name PACKAGE (Debian 12's hold no waybar) the
# variant is not part of the release and skips, CI too.
shell_require_packaged() {
  if ! command -v "$2" >/dev/null && ! shell_listed "$1"; then
    shell_not_on_this_release "shell session: $1 is not in this release's package lists (skipped)"
  fi
  shell_require "$2"
}

# shell_session NAME: makes the session folder and exports the private
# environment every process of the session inherits.
shell_session() {
  TEMBRIX_SHELL=$1
  shell_dir=$(mktemp -d "/tmp/tembrix-shell-$1-XXXXXX")
  shell_pids=()
  trap shell_cleanup EXIT
  trap 'exit 143' TERM INT HUP
  export TEMBRIX_SHELL TEMBRIX_SHELL_SESSION=$shell_dir TEMBRIX_SHELL_DIR=$shell_dir
  export HOME="$shell_dir/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
  export XDG_RUNTIME_DIR="$shell_dir/runtime"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
    "$HOME/Desktop" "$XDG_RUNTIME_DIR" "$shell_dir/logs"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY XAUTHORITY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER \
    XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION GDK_BACKEND \
    QT_QPA_PLATFORM NO_AT_BRIDGE GDK_SCALE GDK_DPI_SCALE
  export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=en
  # The update check goes to a closed local port.
  export TEMBRIX_UPDATE_FEED_URL=https://127.0.0.1:9/mac/latest.json
  export TEMBRIX_DOWNLOAD_URL=https://127.0.0.1:9/indir
}

# shell_start LOGNAME COMMAND...: starts COMMAND in a process group of its own,
# its output in logs/LOGNAME.log; its pid is left in shell_pid.
shell_start() {
  local log="$shell_dir/logs/$1.log"
  shift
  setsid "$@" </dev/null >"$log" 2>&1 &
  shell_pid=$!
  shell_pids+=("$shell_pid")
}

# shell_wait SECONDS WHAT COMMAND...: polls COMMAND until it succeeds. When
# it does not within SECONDS, the shell cannot start on this machine: the
# session ends with its logs (shell_skip).
# The budgets are generous: they are only spent when a shell fails, and a
# cold machine starts a shell many times slower than a warm one.
shell_wait() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      shell_dump_logs
      shell_skip "shell session ($TEMBRIX_SHELL): $what did not happen within ${seconds}s;" \
        "the shell cannot start here"
    fi
    sleep 0.2
  done
}

shell_dump_logs() {
  for log in "$shell_dir"/logs/*.log; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log") (last lines)" >&2
    tail -n 20 "$log" >&2
  done
}

# shell_xvfb GEOMETRY: starts Xvfb with one screen of GEOMETRY (WxH) on a free
# display and exports DISPLAY.
shell_xvfb() {
  local fd display
  exec {fd}<> <(:)
  shell_start xvfb Xvfb -displayfd "$fd" -screen 0 "${1}x24" -nolisten tcp -noreset +extension RANDR
  read -r -t 60 display <&"$fd" || { shell_dump_logs; shell_skip "Xvfb did not start"; }
  exec {fd}>&-
  export DISPLAY=":$display"
}

# shell_session_bus [CONFIG]: starts the session bus (with CONFIG, a
# dbus-daemon configuration, instead of the standard one) and exports its address.
shell_session_bus() {
  local config=(--session)
  [ $# -gt 0 ] && config=("--config-file=$1")
  local address_file="$shell_dir/session-bus.address"
  shell_start session-bus dbus-daemon "${config[@]}" --nofork --print-address=3 3>"$address_file"
  shell_wait 60 "the session bus" test -s "$address_file"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$address_file")
  export DBUS_SESSION_BUS_ADDRESS
}

# shell_tray_host_registered: true once a StatusNotifierItem host is registered.
shell_tray_host_registered() {
  gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    IsStatusNotifierHostRegistered 2>/dev/null | grep -q true
}

# shell_run COMMAND...: runs the command inside the session; returns its status.
shell_run() {
  local status=0
  "$@" || status=$?
  return "$status"
}

# The pids of every process that carries this session's marker (but this
# script; the grep that finds them has exited by the time they are used).
shell_session_pids() {
  local path pid
  for path in $(grep -lzxF "TEMBRIX_SHELL_SESSION=$shell_dir" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${path#/proc/}
    pid=${pid%/environ}
    if [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] && [ -e "/proc/$pid" ]; then echo "$pid"; fi
  done
}

# shell_stop_pids SIGNAL PID...: signals the pids (or -pgid) and waits up to
# three seconds for them to end; true when all ended.
shell_stop_pids() {
  local signal=$1
  shift
  [ $# -gt 0 ] || return 0
  kill "-$signal" -- "$@" 2>/dev/null || true
  for _ in $(seq 30); do
    local alive=0
    for pid in "$@"; do kill -0 -- "$pid" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && return 0
    sleep 0.1
  done
  return 1
}

shell_cleanup() {
  local status=$?
  trap - EXIT TERM INT HUP
  # First the process groups started here, politely; then whatever the
  # session spawned that left them (bus-activated services, web processes,
  # Xwayland, anything the command left running).
  local groups=()
  for pid in "${shell_pids[@]}"; do groups+=("-$pid"); done
  shell_stop_pids TERM "${groups[@]}" || true
  local left
  mapfile -t left < <(shell_session_pids)
  shell_stop_pids TERM "${left[@]}" || shell_stop_pids KILL "${left[@]}" || true
  wait 2>/dev/null || true
  if [ -n "${TEMBRIX_SHELL_ARTIFACTS:-}" ]; then
    mkdir -p "$TEMBRIX_SHELL_ARTIFACTS"
    cp -r "$shell_dir/logs" "$TEMBRIX_SHELL_ARTIFACTS/" 2>/dev/null || true
  fi
  rm -rf "$shell_dir"
  exit "$status"
}
