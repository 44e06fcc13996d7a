#!/usr/bin/env bash
# When a shell session skips (77) and when it fails: a shell that cannot
# start skips, but fails in CI (CI=true); a variant this release does not
# have skips in CI too. Each case runs the session helpers of
# scripts/shells/common.sh in a subshell of its own.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
missing=tembrix-no-such-command
# a package name no list holds, and one the shared list holds on every release
unlisted=tembrix-no-such-package
listed=$(grep -v -E '^\s*(#|$)' "$top/scripts/packages/shells.txt" | head -n1)

status_of() {
  local ci=$1
  shift
  (
    # shellcheck source=scripts/shells/common.sh
    source "$top/scripts/shells/common.sh"
    export CI=$ci
    # what shell_session would have set: no logs to show
    TEMBRIX_SHELL=test shell_dir=/nonexistent
    "$@"
  ) >/dev/null 2>&1
  echo $?
}

failures=0
# CI  expected  helper call
while read -r ci expected call; do
  # shellcheck disable=SC2086
  got=$(status_of "$ci" $call)
  if [ "$got" != "$expected" ]; then
    echo "FAIL: CI=$ci $call: status $got, $expected expected" >&2
    failures=$((failures + 1))
  fi
done <<CASES
false 77 shell_require $missing
true  1  shell_require $missing
false 0  shell_require bash
true  0  shell_require bash
false 77 shell_require_packaged $unlisted $missing
true  77 shell_require_packaged $unlisted $missing
false 77 shell_require_packaged $listed $missing
true  1  shell_require_packaged $listed $missing
true  0  shell_require_packaged $unlisted bash
true  77 shell_not_on_this_release reason
false 77 shell_wait 0 nothing false
true  1  shell_wait 0 nothing false
true  0  shell_wait 5 nothing true
CASES
[ "$failures" = 0 ] && echo "skip policy: all cases hold"
exit $((failures > 0))
