#!/usr/bin/env bash
# Runs a command on a machine that never ran anything of ours: a minimal
# Debian root made anew with debootstrap, holding a clean clone of this
# repository's HEAD at /src, entered in mount, PID and network namespaces of
# its own. Everything it made is removed afterwards, so the machine is left as
# it was; the command's exit status is returned.
#
#   scripts/fresh-root.sh RELEASE COMMAND [ARGS...]     (as root)
#   scripts/fresh-root.sh trixie ./scripts/test.sh
#   scripts/fresh-root.sh bookworm ./scripts/run.sh --help
#
# RELEASE is a Debian code name (bookworm, trixie) or number (12, 13). The
# command runs in /src as root, with a clean environment (PATH, HOME=/root,
# LANG=C.UTF-8, and CI and TEMBRIX_* passed through). The root reaches the
# Debian mirror through slirp4netns: user-mode networking, with no change to
# the host's interfaces, routes or firewall, and no way back to the host's own
# loopback. The debootstrap minbase variant is what a fresh container or a
# minimal server install has: no X server has run, no session bus, no caches.
#
#   TEMBRIX_FRESH_ROOT_MIRROR  the Debian mirror (default: the host's, else deb.debian.org)
#   TEMBRIX_FRESH_ROOT_KEEP=1  keep the root afterwards (its path is printed), to look inside
#   TEMBRIX_FRESH_ROOT_DIR     the folder to make the root in, as DIR/root (it must not exist;
#                              default: a new folder in /var/tmp); removed with it unless kept
#
# A kept root can be entered again, the same way, for another command (it is
# then no longer fresh, and is kept):
#
#   scripts/fresh-root.sh --enter ROOT COMMAND [ARGS...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = --inner ]; then
  # Inside the new namespaces: the root is entered with chroot, and its /proc
  # is this PID namespace's own.
  shift
  root=$1
  shift
  # chroot alone leaves the root in the host's mount tree, which some tools
  # (unshare --propagation private) refuse: bind it onto itself first.
  mount --rbind "$root" "$root"
  mount --make-rprivate "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs -o mode=0755 fresh-run "$root/run"
  mount -t tmpfs -o mode=1777 fresh-tmp "$root/tmp"
  pass=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
        TERM="${TERM:-dumb}")
  while IFS= read -r name; do pass+=("$name=${!name}"); done < <(compgen -e | grep -E '^(CI|TEMBRIX_.*)$' || true)
  exec chroot "$root" /usr/bin/env -i "${pass[@]}" /bin/bash -c 'cd /src && exec "$@"' fresh-root "$@"
fi

# Runs COMMAND in ROOT inside new mount, PID and network namespaces; the
# network namespace is kept alive by a bind mount on a file, so that
# slirp4netns can join it before the command starts. Removes what it made of
# the network when it returns.
#   run_in_root WORK_FOLDER ROOT COMMAND [ARGS...]
run_in_root() {
  local netns=$1/netns root=$2 status=0
  shift 2
  touch "$netns"
  unshare --net="$netns" true
  slirp4netns --configure --mtu=65520 --disable-host-loopback --netns-type=path "$netns" tap0 \
    >"${netns%/*}/slirp.log" 2>&1 &
  slirp_pid=$!
  for _ in $(seq 100); do
    nsenter --net="$netns" ip -4 route show default 2>/dev/null | grep -q tap0 && break
    sleep 0.1
  done
  # --kill-child: when this script is stopped, everything inside goes too.
  nsenter --net="$netns" unshare -m -p -f --kill-child --propagation private "$0" --inner "$root" "$@" ||
    status=$?
  kill "$slirp_pid" 2>/dev/null || true
  umount "$netns" 2>/dev/null || true
  slirp_pid=""
  return "$status"
}
slirp_pid=""

if [ "${1:-}" = --enter ]; then
  [ $# -ge 3 ] && [ -d "$2/src" ] || { echo "usage: $0 --enter ROOT COMMAND [ARGS...]" >&2; exit 2; }
  root=$(cd "$2" && pwd)
  shift 2
  work=$(mktemp -d /var/tmp/tembrix-fresh-enter-XXXXXX)
  # Without "|| true" the umount of the netns file, which run_in_root has
  # unmounted already, would end the trap (set -e) with its status, 32,
  # before the folder goes.
  trap 'status=$?; [ -n "$slirp_pid" ] && kill "$slirp_pid" 2>/dev/null
        umount "$work/netns" 2>/dev/null || true; rm -rf "$work"; exit "$status"' EXIT
  trap 'exit 130' INT TERM
  run_in_root "$work" "$root" "$@"
  exit $?
fi

if [ $# -lt 2 ]; then
  echo "usage: $0 RELEASE COMMAND [ARGS...]" >&2
  exit 2
fi
case "$1" in
  12|bookworm) release=bookworm ;;
  13|trixie) release=trixie ;;
  *) echo "fresh-root: unknown release $1 (bookworm, trixie, 12 or 13)" >&2; exit 2 ;;
esac
shift
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-root: needs root (debootstrap, chroot and namespaces)" >&2
  exit 1
fi
"$top/scripts/setup.sh" fresh-root

mirror=${TEMBRIX_FRESH_ROOT_MIRROR:-}
if [ -z "$mirror" ]; then
  # The host's own, in either of apt's formats (a Debian 12 machine may have
  # only the one-line sources.list, as a root made here has); none may be there.
  mirror=$({ sed -n 's/^URIs: *\(http[^ ]*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources
             sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\(http[^ ]*\/debian\) .*/\2/p' /etc/apt/sources.list
           } 2>/dev/null | head -n1 || true)
  mirror=${mirror:-http://deb.debian.org/debian}
fi

# On disk, not in /tmp: the root grows to a few GB with the desktop shells.
if [ -n "${TEMBRIX_FRESH_ROOT_DIR:-}" ]; then
  work=$TEMBRIX_FRESH_ROOT_DIR
  mkdir "$work"
else
  work=$(mktemp -d /var/tmp/tembrix-fresh-root-XXXXXX)
fi
root=$work/root
cleanup() {
  status=$?
  [ -n "$slirp_pid" ] && kill "$slirp_pid" 2>/dev/null || true
  umount "$work/netns" 2>/dev/null || true
  if [ "${TEMBRIX_FRESH_ROOT_KEEP:-}" = 1 ]; then
    echo "fresh-root: kept $root" >&2
  else
    # The root's mounts lived in the namespace that has ended; stay on this
    # file system all the same.
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "fresh-root: debootstrap $release from $mirror" >&2
debootstrap --variant=minbase --include=ca-certificates,git,sudo "$release" "$root" "$mirror" \
  >"$work/debootstrap.log" 2>&1 || { tail -n 30 "$work/debootstrap.log" >&2; exit 1; }
security=${mirror%/debian}/debian-security
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $release main
deb $mirror $release-updates main
deb $security $release-security main
SOURCES
# A mirror may serve a dated snapshot, whose Release files have expired.
echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99fresh-root"
# slirp4netns answers DNS on its own address.
echo "nameserver 10.0.2.3" >"$root/etc/resolv.conf"
git clone -q --no-hardlinks "$top" "$root/src"
[ -d "$top/../shared" ] && cp -r "$top/../shared" "$root/shared"

status=0
run_in_root "$work" "$root" "$@" || status=$?
exit "$status"
