#!/usr/bin/env bash
# Copy in one running Tavrin, paste in another: the two run in two Wine
# prefixes (two sessions, so the single-instance rule does not join them) on
# one X display, whose clipboard carries the events between them.
#   clipboard_peer.sh <wine-run.sh> <clipboard_peer.exe> <build folder>
set -euo pipefail
run=$1; exe=$2; build=$3
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
peer=$(mktemp -d "$build/clipboard-peer.XXXXXX")
trap 'rm -rf "$peer"' EXIT
mkdir "$peer/first" "$peer/second"
export TAVRIN_PEER_DIR="Z:${peer//\//\\}"

TAVRIN_WINEPREFIX="$build/wineprefix" "$run" "$exe" --gtest_filter=ClipboardPeer.CopySide &
copy=$!
for _ in $(seq 1 240); do
  [ -e "$peer/copied" ] && break
  kill -0 "$copy" 2>/dev/null || break
  sleep 1
done
rc=0
if [ -e "$peer/copied" ]; then
  TAVRIN_WINEPREFIX="$build/wineprefix-peer" "$run" "$exe" --gtest_filter=ClipboardPeer.PasteSide || rc=$?
else
  echo "the copy side never copied"
  rc=1
fi
touch "$peer/pasted"
wait "$copy" || rc=$?
exit $rc
