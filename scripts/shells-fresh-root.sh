#!/usr/bin/env bash
# Runs the tests in real desktop shells (ctest -L shells) against another
# Debian release's shells: in a fresh root of that release
# (scripts/fresh-root.sh) that installs only what building the app and the
# shell tests need there (the run, test and shells lists), builds, and runs
# them. The root holds a clone of this repository's HEAD (commit first); the
# figures and screenshots land in build/shells-RELEASE/. As root.
#
#   scripts/shells-fresh-root.sh RELEASE                (all of it, then the root goes)
#   scripts/shells-fresh-root.sh RELEASE prepare DIR    (makes DIR/root and builds there)
#   scripts/shells-fresh-root.sh RELEASE test DIR       (tests in DIR/root, then removes DIR)
#
# scripts/test.sh prepares while its own steps run and tests after its own
# shells. CI and TEMBRIX_* pass into the root: in CI a shell that cannot
# start fails there too.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 RELEASE [prepare DIR | test DIR]" >&2; exit 2; }
release=$1
step=${2:-all}

prepare() {
  local dir=$1
  echo "shells-fresh-root: $release root in $dir: set-up and build (log: $dir.log)" >&2
  TEMBRIX_FRESH_ROOT_KEEP=1 TEMBRIX_FRESH_ROOT_DIR=$dir "$top/scripts/fresh-root.sh" "$release" bash -c \
    './scripts/setup.sh run test shells &&
     ./scripts/build.sh build -DTEMBRIX_BUILD_TESTS=ON -DTEMBRIX_BUILD_BENCHMARKS=OFF' >"$dir.log" 2>&1 ||
    { tail -n 40 "$dir.log" >&2; return 1; }
}

run_tests() {
  local dir=$1 status=0
  [ -d "$dir/root/src/build" ] || { echo "shells-fresh-root: $dir holds no prepared root" >&2; return 1; }
  echo "shells-fresh-root: the shell tests in the $release root" >&2
  "$top/scripts/fresh-root.sh" --enter "$dir/root" ./scripts/lan-test-services.sh \
    ctest --test-dir build --output-on-failure --no-tests=error -L shells || status=$?
  rm -rf "$top/build/shells-$release"
  mkdir -p "$top/build"
  cp -r "$dir/root/src/build/shells" "$top/build/shells-$release" 2>/dev/null || true
  return "$status"
}

# The root's mounts lived in its namespaces, which have ended: stay on this
# file system all the same.
remove() { rm -rf --one-file-system "$1" "$1.log"; }

case "$step" in
  prepare) prepare "$3" ;;
  test)
    status=0
    run_tests "$3" || status=$?
    remove "$3"
    exit "$status"
    ;;
  all)
    dir=$(mktemp -u "/var/tmp/tembrix-shells-$release-XXXXXX")
    trap 'remove "$dir"' EXIT
    prepare "$dir"
    run_tests "$dir"
    ;;
  *) echo "usage: $0 RELEASE [prepare DIR | test DIR]" >&2; exit 2 ;;
esac
