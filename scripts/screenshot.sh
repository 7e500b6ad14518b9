#!/usr/bin/env bash
# Starts Tavrin under Wine in a virtual desktop inside a private Xvfb display
# and writes a PNG of the screen: scripts/screenshot.sh out.png [dlgsize] [calendar] [command]
# A command id (e.g. 40129, File Properties) is sent to the main window before the
# picture is taken, so that a dialog shows in the chosen dialog size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1"); size=${2:-8}; cal=${3:-}; command=${4:-}
export WINEPREFIX=${WINEPREFIX:-$root/build/win/wineprefix-shot}
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=${TZ:-America/New_York}
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1 || true; wineserver -w; }
wine reg add 'HKCU\Software\Dorvex Software\Tavrin\CurrentVersion\view' /v dlgsize /t REG_SZ /d "$size" /f >/dev/null 2>&1
wine explorer /desktop=Tavrin,1000x740 "$root/build/win/app/shell/Tavrin.exe" $cal >/dev/null 2>&1 &
sleep 8
if [ -n "$command" ]; then
  # Windows are found only on their own desktop: run the tool on the same one.
  wine explorer /desktop=Tavrin,1000x740 "$root/build/win/tests/wine/post_command.exe" "$command" >/dev/null 2>&1 || true
  sleep 3
fi
import -window root "$out"
echo "$out"
