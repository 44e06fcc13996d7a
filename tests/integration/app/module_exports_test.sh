#!/usr/bin/env bash
# The game view module's dynamic symbol table defines tembrix_make_game_page
# and nothing else, and it leaves none of the app's own symbols to be found
# at load time: the module binds them to its own copies, so no state of the
# static libraries it shares with the program is bound across (the program
# exports its symbols: libsoup's link flags ask for that).
#
#   module_exports_test.sh MODULE
set -euo pipefail
module=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

exported=$(nm -D --defined-only "$module" | awk '{ print $NF }')
[ "$exported" = tembrix_make_game_page ] ||
  fail "the module exports more than its entry point: $(echo "$exported" | head -20 | tr '\n' ' ')"

# The app's own symbols: its namespace (mangled) and the text picker L.
wanted=$(nm -D --undefined-only "$module" | awk '{ print $NF }' | grep -E '^_Z.*7tembrix|^_Z1L' || true)
[ -z "$wanted" ] || fail "the module looks these up at load time: $(echo "$wanted" | head -20 | tr '\n' ' ')"
echo "the module exports its entry point alone and binds the app's own symbols to its own copies"
