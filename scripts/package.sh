#!/usr/bin/env bash
# Builds the Debian package tembrix_<version>_<arch>.deb into a folder
# (default: build-deb) with debhelper, from a clean copy of this tree with
# packaging/debian as its debian/ folder, then checks it with lintian: an
# error fails, warnings are shown. The package's path is the one line it
# prints on standard output; everything else goes to standard error.
#
#   scripts/package.sh [OUTDIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-build-deb}
case "$out" in /*) ;; *) out="$top/$out" ;; esac
"$top/scripts/setup.sh" run package >&2

# The package's version is the project's: the changelog must agree.
version=$(sed -n 's/^project(tembrix VERSION \([^ )]*\).*/\1/p' "$top/CMakeLists.txt")
logged=$(dpkg-parsechangelog -l "$top/packaging/debian/changelog" -S Version)
if [ "$version" != "$logged" ]; then
  echo "package: CMakeLists.txt says $version, packaging/debian/changelog says $logged" >&2
  exit 1
fi

# What run.txt installs for building is declared to the package build too, so
# that a clean build machine has it (a local build would not notice).
control="$top/packaging/debian/control"
declared=$(sed -n '/^Build-Depends:/,/^[A-Z][A-Za-z-]*:/p' "$control" | sed '$d; s/^Build-Depends://' |
  tr ',' '\n' | sed 's/(.*)//; s/^[[:space:]]*//; s/[[:space:]]*$//' | grep .)
undeclared=$(awk '/^# build/ { inBuild = 1; next } /^#/ { inBuild = 0 } inBuild && NF { print $1 }' \
  "$top/scripts/packages/run.txt" | grep -vx build-essential | grep -vxF "$declared" || true)
if [ -n "$undeclared" ]; then
  echo "package: add to Build-Depends in $control: $(echo $undeclared)" >&2
  exit 1
fi

rm -rf "$out"
src="$out/tembrix-$version"
mkdir -p "$src"
# Only the sources: nothing of earlier builds or of the version control.
tar -C "$top" --exclude-vcs --exclude='./build*' --exclude=./node_modules -cf - . | tar -C "$src" -xf -
cp -r "$top/packaging/debian" "$src/debian"

echo "package: building tembrix $version (log in $out/build.log)" >&2
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -b --no-sign) \
  >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  echo "package: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
fi
rm -rf "$src"

changes=$(ls "$out"/tembrix_"$version"_*.changes)
deb="$out/tembrix_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package: $deb was not built" >&2; exit 1; }
lintian --fail-on error --tag-display-limit 0 "$changes" >&2
echo "$deb"
