#!/usr/bin/env bash
# Installs the Debian packages of the named lists (scripts/packages/NAME.txt)
# that are missing, as root or through sudo. Without a name: run. Works on
# Debian 12 (bookworm) and 13 (trixie).
#
#   scripts/setup.sh [run] [test] ...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=(run)

# Packages whose names differ between Debian releases sit in NAME-CODENAME.txt
# beside NAME.txt (shells-bookworm.txt, shells-trixie.txt), read on that
# release only.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
wanted=()
for list in "${lists[@]}"; do
  file="$here/packages/$list.txt"
  [ -f "$file" ] || { echo "setup: no package list $file" >&2; exit 2; }
  for part in "$file" "$here/packages/$list-$release.txt"; do
    [ -f "$part" ] || continue
    mapfile -t -O "${#wanted[@]}" wanted < <(grep -v -E '^\s*(#|$)' "$part")
  done
done
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "setup: these packages are missing and there is no sudo to install them: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt-get may hold the lock for a while (unattended upgrades, a
# parallel set-up): wait for it rather than fail. The timeout covers dpkg's
# lock; the package lists' lock, which "update" takes, fails at once (apt
# 2.6 and 3.0), so that step is tried again while another apt holds it.
apt=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900)
for attempt in $(seq 180); do
  log=$("${apt[@]}" update -qq 2>&1) && break
  if [ "$attempt" -eq 180 ] || ! grep -q "Could not get lock" <<<"$log"; then
    echo "$log" >&2
    exit 1
  fi
  sleep 5
done
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
