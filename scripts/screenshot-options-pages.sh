#!/usr/bin/env bash
# Pictures of every page of the Options sheet, and the "Add Moon Phases"
# dialog, under docs/: scripts/screenshot-options-pages.sh [outdir] [dlgsize]
# Tavrin runs under Wine in a virtual desktop on a private Xvfb display, on a
# scratch calendar; build/win must be built (Tavrin and options_page_shot).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs}")
size=${2:-8}
mkdir -p "$out"
export WINEPREFIX=${WINEPREFIX:-$root/build/win/wineprefix-shot}
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=${TZ:-America/New_York}
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
scratch=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
export DISPLAY=$display
sleep 1
[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1 || true; wineserver -w; }
shot="$root/build/win/tests/wine/options_page_shot.exe"
key='HKCU\Software\Dorvex Software\Tavrin\CurrentVersion'
wine reg add "$key\\prompts" /v askexit /t REG_SZ /d 0 /f >/dev/null 2>&1
wine reg add "$key\\prompts" /v newversionfreq /t REG_SZ /d 0 /f >/dev/null 2>&1
wine reg add "$key\\view" /v dlgsize /t REG_SZ /d "$size" /f >/dev/null 2>&1
wine explorer /desktop=Tavrin,1000x740 "$root/build/win/app/shell/Tavrin.exe" "Z:$scratch/mydata.bdy" >/dev/null 2>&1 &
sleep 8
run() { wine explorer /desktop=Tavrin,1000x740 "$shot" "$@" >/dev/null 2>&1 || true; sleep 2; }
run open
while IFS='|' read -r caption file; do
  run page "$caption"
  import -window root "$out/options-$file-${size}pt.png"
done <<'PAGES'
Day/Week Calendar Fonts|fonts-day-week
Month Calendar Fonts|fonts-month
Year Calendar Fonts|fonts-year
Colors|colors
Toolbar|toolbar
Prompts|prompts
Password|password
Import|import
Startup|startup
New Event Defaults|new-event-defaults
Other|other
Display|display
PAGES
ls "$out"/options-*.png
