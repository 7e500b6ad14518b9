#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the native unit and
# reference tests, the Windows programs under Wine (Xvfb, private prefix),
# and a short run of every fuzz target.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/build.sh || { echo "build failed"; exit 1; }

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
echo "== native tests"
ctest --test-dir build/native -j "$(nproc)" --output-on-failure --timeout 900 2>&1 | tee "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
count "$log"

echo "== Windows tests under Wine"
rm -rf build/win/wineprefix
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build/win --output-on-failure --timeout 900 2>&1 | tee "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
count "$log"

echo "== fuzz targets (short runs)"
if bash scripts/fuzz.sh "${TAVRIN_FUZZ_SECONDS:-20}" 2>&1 | tee "$log"; then
  passed=$((passed + $(grep -c '^fuzz ok' "$log")))
else
  status=1
  failed=$((failed + 1))
fi
rm -f "$log"

echo
echo "tests: $passed passed, $failed failed"
exit $status
