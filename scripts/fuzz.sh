#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for the
# given number of seconds (default 60) on its seed corpus under fuzz/corpus/,
# as many targets at once as there are cores (TAVRIN_FUZZ_JOBS).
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

# Each target on a copy of its seed corpus; TAVRIN_FUZZ_JOBS targets at a time
# (every core by default). A failing target's log is shown and the run fails.
run_target() {   # run_target <name>: "fuzz ok <name>" or the log's end and "fuzz FAILED <name>"
  local name=$1 corpus work
  corpus="fuzz/corpus/${name%_fuzz}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  if (cd build/fuzz && UBSAN_OPTIONS=halt_on_error=1 ./fuzz/"$name" -max_total_time="$seconds" \
        -seed=1 -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$work" >"$work.log" 2>&1); then
    echo "fuzz ok $name"
    rm -rf "$work" "$work.log"
    return 0
  fi
  { tail -n 40 "$work.log"; echo "fuzz FAILED $name"; } >"$work.failed"
  cat "$work.failed"
  rm -rf "$work" "$work.log" "$work.failed"
  return 1
}

jobs=${TAVRIN_FUZZ_JOBS:-$(nproc)}
failed=0
running=0
for src in fuzz/*_fuzz.cpp; do
  [ -e "$src" ] || continue
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$(basename "$src" .cpp)" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
