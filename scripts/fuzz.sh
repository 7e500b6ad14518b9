#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for the
# given number of seconds (default 60) on its seed corpus under fuzz/corpus/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRIN_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  >/dev/null
if ! ninja -C build/fuzz -j "$(nproc)" $(cd fuzz && ls *_fuzz.cpp 2>/dev/null | sed 's/\.cpp$//') \
     >build/fuzz-build.log 2>&1; then
  grep -E "error|FAILED" build/fuzz-build.log | head -n 40
  echo "fuzz FAILED: the targets do not build"
  exit 1
fi

for src in fuzz/*_fuzz.cpp; do
  [ -e "$src" ] || continue
  name=$(basename "$src" .cpp)
  corpus="fuzz/corpus/${name%_fuzz}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  if ! (cd build/fuzz && UBSAN_OPTIONS=halt_on_error=1 ./fuzz/"$name" -max_total_time="$seconds" \
        -seed=1 -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$work" >"$work.log" 2>&1); then
    tail -n 40 "$work.log"
    echo "fuzz FAILED $name"
    exit 1
  fi
  echo "fuzz ok $name"
  rm -rf "$work" "$work.log"
done
