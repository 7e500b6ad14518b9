#!/usr/bin/env bash
# Copy in one running Tavrin, paste in another: the two run in two Wine
# prefixes of their own (two sessions, so the single-instance rule does not
# join them) on one X display of this run, whose clipboard carries the events
# between them.
#   clipboard_peer.sh <wine-run.sh> <clipboard_peer.exe> <build folder>
set -euo pipefail
run=$1; exe=$2; build=$3
if [ "${TAVRIN_TEST_DISPLAY:-}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../with-display.sh" "$0" "$@"
fi
peer=$(mktemp -d "$build/clipboard-peer.XXXXXX")
trap 'rm -rf "$peer"' EXIT
mkdir "$peer/first" "$peer/second"
export TAVRIN_PEER_DIR="Z:${peer//\//\\}"

TAVRIN_TEST_NAME=clipboard_peer-copy "$run" "$exe" --gtest_filter=ClipboardPeer.CopySide &
copy=$!
for _ in $(seq 1 240); do
  [ -e "$peer/copied" ] && break
  kill -0 "$copy" 2>/dev/null || break
  sleep 1
done
rc=0
if [ -e "$peer/copied" ]; then
  TAVRIN_TEST_NAME=clipboard_peer-paste "$run" "$exe" --gtest_filter=ClipboardPeer.PasteSide || rc=$?
else
  echo "the copy side never copied"
  rc=1
fi
touch "$peer/pasted"
wait "$copy" || rc=$?
exit $rc
