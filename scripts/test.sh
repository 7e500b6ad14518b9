#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the native unit and
# reference tests, the Windows programs under Wine (each in a prefix and on an
# Xvfb display of its own, TAVRIN_WINE_JOBS at a time, 2 by default), and a
# short run of every fuzz target (TAVRIN_FUZZ_SECONDS each, 20 by default).
# Each stage's time is printed after it and again at the end.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

times=()
stage_start=0
stage() { echo; echo "== $1"; stage_name=$1; stage_start=$(date +%s); }
stage_end() {
  local s=$(( $(date +%s) - stage_start ))
  local t; t=$(printf '%dm%02ds' $((s / 60)) $((s % 60)))
  echo "== $stage_name: $t"
  times+=("$(printf '%-28s %s' "$stage_name" "$t")")
}
total_start=$(date +%s)

stage "build"
bash scripts/build.sh || { echo "build failed"; exit 1; }
stage_end

passed=0; failed=0; status=0
count() {   # adds up ctest's closing line: "N% tests passed, F tests failed out of T"
  local line; line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -n "$line" ]; then
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + t - f)); failed=$((failed + f))
  fi
}

log=$(mktemp)
stage "native tests"
ctest --test-dir build/native -j "$(nproc)" --output-on-failure --timeout 900 2>&1 | tee "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
count "$log"
stage_end

stage "Windows tests under Wine"
# Every program gets a fresh copy of the template prefix (made by the first
# one); the copies of an earlier run go.
rm -rf build/win/wineprefix build/win/wineprefix-peer build/win/wineprefixes
ctest --test-dir build/win -j "${TAVRIN_WINE_JOBS:-2}" --output-on-failure --timeout 900 2>&1 | tee "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
count "$log"
stage_end

stage "fuzz targets (short runs)"
if bash scripts/fuzz.sh "${TAVRIN_FUZZ_SECONDS:-20}" 2>&1 | tee "$log"; then
  passed=$((passed + $(grep -c '^fuzz ok' "$log")))
else
  status=1
  failed=$((failed + 1))
fi
stage_end
rm -f "$log"

echo
for t in "${times[@]}"; do echo "$t"; done
s=$(( $(date +%s) - total_start ))
printf '%-28s %dm%02ds\n' "total" $((s / 60)) $((s % 60))
echo "tests: $passed passed, $failed failed"
exit $status
