#!/usr/bin/env bash
# Pictures of the E-Mail Configuration dialog (opened from the Event
# Information dialog's E-Mail page) and the Default E-Mail Subject dialog in
# the three dialog sizes, under docs/:
#   scripts/screenshot-email-dialogs.sh [outdir]
# Tavrin runs under Wine in a virtual desktop on a private Xvfb display, on a
# scratch calendar; build/win must be built (Tavrin and event_dialog_shot).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs}")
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
shot="$root/build/win/tests/wine/event_dialog_shot.exe"
key='HKCU\Software\Dorvex Software\Tavrin\CurrentVersion'
wine reg add "$key\\prompts" /v askexit /t REG_SZ /d 0 /f >/dev/null 2>&1
wine reg add "$key\\prompts" /v newversionfreq /t REG_SZ /d 0 /f >/dev/null 2>&1
for size in 8 10 12; do
  wine reg add "$key\\view" /v dlgsize /t REG_SZ /d "$size" /f >/dev/null 2>&1
  rm -f "$scratch/mydata.bdy"
  wine explorer /desktop=Tavrin,1260x1000 "$root/build/win/app/shell/Tavrin.exe" "Z:$scratch/mydata.bdy" >/dev/null 2>&1 &
  sleep 8
  run() { wine explorer /desktop=Tavrin,1260x1000 "$shot" "$@" >/dev/null 2>&1 || true; sleep 2; }
  run open
  run email-config
  import -window root "$out/email-configuration-${size}pt.png"
  run email-subject
  import -window root "$out/email-default-subject-${size}pt.png"
  wineserver -k >/dev/null 2>&1 || true
  sleep 1
done
ls "$out"/email-*.png
