#!/usr/bin/env bash
# The main loop's longest stall while the page stores in a loop, with the
# disk as it is and with every fsync slowed down (strace's fault injection),
# synchronous stores against the background writer, in the same run.
#   bench/game/store_stall_bench.sh [BUILD_DIR] [FSYNC_DELAY_US] [MS_PER_WAY]
set -euo pipefail
build=${1:-build}
delay=${2:-200000}
length=${3:-3000}
bench="$build/bench/game/store_stall_bench"

echo "== disk as it is"
"$bench" "$length"
echo "== every fsync and fdatasync delayed by ${delay} us"
strace -f -qq -o /dev/null --seccomp-bpf -e trace=fsync,fdatasync \
  -e inject=fsync,fdatasync:delay_exit="$delay" "$bench" "$length"
