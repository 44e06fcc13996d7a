#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for a
# bounded time (default 60 s each; FUZZ_SECONDS overrides) on a scratch copy
# of its seed corpus. Exits non-zero when a target finds a crash.
#
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-60}}
build="$top/build-fuzz"

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTEMBRIX_FUZZ=ON -DTEMBRIX_BUILD_BENCHMARKS=OFF >/dev/null
# Every target whose name ends in _fuzzer.
mapfile -t targets < <(cmake --build "$build" --target help | grep -o '[A-Za-z0-9_]*_fuzzer\b' | sort -u)
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz targets" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

work=$(mktemp -d /tmp/tembrix-fuzz-XXXXXX)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  binary=$(find "$build/tests/fuzz" -type f -name "$target" -perm -u+x | head -n 1)
  seeds="$(dirname "$(find "$top/tests/fuzz" -name "${target#tembrix_}.cpp" | head -n 1)")/corpus"
  mkdir -p "$work/$target"
  [ -d "$seeds" ] && cp -r "$seeds/." "$work/$target/"
  echo "fuzz: $target for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$binary" -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=4096 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/$target" 2>&1 | tail -n 25 || {
      echo "fuzz: $target failed; crash input kept in $top/build-fuzz/crashes" >&2
      mkdir -p "$build/crashes"; cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$build/crashes/" 2>/dev/null || true
      exit 1
    }
done
