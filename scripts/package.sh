#!/usr/bin/env bash
# Builds the Windows packages from a finished Windows build:
#   Tavrin-<version>-setup.exe      the setup program (installer/tavrin.nsi)
#   Tavrin-<version>-portable.zip   the program, its help file and libraries with
#                                   an empty "tvprefs.txt", so it starts in portable mode
#
#   bash scripts/package.sh [build folder (build/win)] [output folder (<build>/dist)]
#
# The version is the one the build wrote from the top-level CMakeLists.txt;
# TAVRIN_PACKAGE_VERSION overrides it (tests make an "upgrade" that way).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/win}")
out=$(realpath -m "${2:-$build/dist}")
version=${TAVRIN_PACKAGE_VERSION:-$(tr -d '[:space:]' <"$build/version.txt")}
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "package.sh: bad version '$version'" >&2; exit 1; }
for f in app/shell/Tavrin.exe app/shell/Tavrin.chm; do
  [ -f "$build/$f" ] || { echo "package.sh: $build/$f is missing (build first)" >&2; exit 1; }
done
mkdir -p "$out"

# Libraries that only some builds have: found by name, never inside a Wine prefix.
nsis_defs=()
libs=()
for dll in smtpsend tvnotif tvoutlcn hloaddin; do
  path=$(find "$build" -name "$dll.dll" -not -path '*wineprefix*' -not -path '*/tests/*' \
           -not -path '*/dist/*' -print -quit 2>/dev/null || true)
  if [ -n "$path" ]; then
    nsis_defs+=("-DDLL_${dll^^}=$path")
    libs+=("$path")
  fi
done

makensis -V2 -NOCD -DVERSION="$version" -DBUILD="$build" \
  -DOUTFILE="$out/Tavrin-$version-setup.exe" "${nsis_defs[@]+"${nsis_defs[@]}"}" \
  "$root/installer/tavrin.nsi" >/dev/null

zip=$out/Tavrin-$version-portable.zip
/usr/bin/python3 - "$zip" "$build/app/shell/Tavrin.exe" "$build/app/shell/Tavrin.chm" \
  "${libs[@]+"${libs[@]}"}" <<'PY'
import os, sys, zipfile
target, files = sys.argv[1], sys.argv[2:]
tmp = target + '.tmp'
with zipfile.ZipFile(tmp, 'w', zipfile.ZIP_DEFLATED) as z:
    for f in files:
        z.write(f, 'Tavrin/' + os.path.basename(f))
    z.writestr('Tavrin/tvprefs.txt', b'')   # its presence selects portable mode
os.replace(tmp, target)
PY
echo "$out/Tavrin-$version-setup.exe"
echo "$zip"
