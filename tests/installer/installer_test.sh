#!/usr/bin/env bash
# The setup program and the portable package under Wine, in a private prefix:
#   installer_test.sh <build folder> <source root>
# 1. A silent install puts the program, help file, uninstaller, Start-menu
#    shortcuts, the Uninstall entry and the chosen handlers in place, and the
#    program starts from the shortcut's target.
# 2. A silent upgrade to a newer version goes into the same folder, updates the
#    entry and keeps the calendar.
# 3. The silent uninstall removes the program, shortcuts, entry and handlers and
#    leaves the calendar (mydata.bdy) alone.
# 4. An install for every user (/ALLUSERS) goes under Program Files with its
#    entries under HKLM, and its uninstall removes them.
# 5. The portable package, unpacked, starts in portable mode: the calendar and
#    the preferences stay beside the program, the registry gets no settings.
# When the build has the Outlook libraries, each install also registers the
# add-in (its COM class and Outlook's add-in entry, in the install's tree) and
# each uninstall removes it.
set -uo pipefail
build=$(realpath "$1"); root=$(realpath "$2")
work=$build/installer-test
rm -rf "$work"; mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

version=$(tr -d '[:space:]' <"$build/version.txt")
bash "$root/scripts/package.sh" "$build" "$work/dist" >/dev/null || { echo "FAIL: packaging"; exit 1; }
setup=$work/dist/Tavrin-$version-setup.exe
zip=$work/dist/Tavrin-$version-portable.zip
# A later version of the same build, for the upgrade.
IFS=. read -r major minor patch <<<"$version"
newer="$major.$minor.$((patch + 1))"
TAVRIN_PACKAGE_VERSION=$newer bash "$root/scripts/package.sh" "$build" "$work/dist-newer" >/dev/null \
  || { echo "FAIL: packaging the newer version"; exit 1; }

wineboot -i >/dev/null 2>&1; wineserver -w
user=$(id -un)
profile=$WINEPREFIX/drive_c/users/$user
instdir_unix=$profile/AppData/Local/Programs/Tavrin
menu=$profile/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Tavrin
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin'

# Value of a registry value as reg.exe prints it ("" when missing).
regval() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  /, ""); print }'
}
regdefault() {
  wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | awk '/\(Default\)/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }'
}
regkey_exists() { wine reg query "$1" >/dev/null 2>&1; }
regkey_absent() { ! wine reg query "$1" >/dev/null 2>&1; }
dword() { printf '0x%x' "$1"; }

# The add-in's registration as the add-in library defines it: class, ProgID and
# Outlook's add-in entry, under the tree of the install (HKCU or HKLM).
addin_clsid='{08BD88E7-0F2C-4955-98F4-9C856A8D0541}'
addin_progid=TavrinAddinForOutlook
addin_name='Tavrin Add-In for Outlook'
check_addin_registered() {   # <root> <install folder, Windows form>
  local root=$1 dir=$2 clsid="$1\Software\Classes\CLSID\\$addin_clsid"
  local outlook="$1\Software\Microsoft\Office\Outlook\Addins\\$addin_progid"
  check "$root add-in class name" test "$(regdefault "$clsid")" = "$addin_name"
  check "$root add-in server is the installed library" \
    test "$(regdefault "$clsid\InprocServer32")" = "$dir\hloaddin.dll"
  check "$root add-in lives in its caller's apartment" \
    test "$(regval "$clsid\InprocServer32" ThreadingModel)" = "Apartment"
  check "$root add-in class ProgID" test "$(regdefault "$clsid\ProgID")" = "$addin_progid"
  check "$root add-in ProgID's class" \
    test "$(regdefault "$root\Software\Classes\\$addin_progid\CLSID")" = "$addin_clsid"
  check "$root Outlook loads the add-in at start" test "$(regval "$outlook" LoadBehavior)" = "$(dword 3)"
  check "$root add-in CommandLineSafe" test "$(regval "$outlook" CommandLineSafe)" = "$(dword 0)"
  check "$root add-in FriendlyName" test "$(regval "$outlook" FriendlyName)" = "$addin_name"
}
check_addin_removed() {   # <root>
  check "$1 add-in class removed" regkey_absent "$1\Software\Classes\CLSID\\$addin_clsid"
  check "$1 add-in ProgID removed" regkey_absent "$1\Software\Classes\\$addin_progid"
  check "$1 Outlook add-in entry removed" \
    regkey_absent "$1\Software\Microsoft\Office\Outlook\Addins\\$addin_progid"
}
sum() { sha256sum "$1" 2>/dev/null | cut -d' ' -f1; }
# Starts a program and waits (bounded) until a file it writes at start-up
# appears; true when it did and the program was still running then. The
# prefix's processes are ended afterwards.
starts_and_writes() {
  local exe=$1 file=$2 pid i ok=1
  wine "$exe" >/dev/null 2>&1 &
  pid=$!
  for i in $(seq 1 120); do
    [ -s "$file" ] && { ok=0; break; }
    kill -0 $pid 2>/dev/null || break
    sleep 0.5
  done
  [ $ok = 0 ] && ! kill -0 $pid 2>/dev/null && ok=1
  wineserver -k >/dev/null 2>&1; wineserver -w; wait $pid 2>/dev/null
  return $ok
}

# ---- 1. silent install -------------------------------------------------------
wine "$setup" /S /ICS /WEBCAL >/dev/null 2>&1; wineserver -w
instdir=$(winepath -w "$instdir_unix")
for f in Tavrin.exe Tavrin.chm uninstall.exe; do
  check "installed $f" test -f "$instdir_unix/$f"
done
# The libraries this build has go along.
built_libs=()
for dll in smtpsend tvnotif tvoutlcn hloaddin; do
  [ -n "$(find "$build" -name "$dll.dll" -not -path '*wineprefix*' -not -path '*/tests/*' \
            -not -path "$work/*" -print -quit)" ] && built_libs+=("$dll.dll")
done
for f in "${built_libs[@]+"${built_libs[@]}"}"; do
  check "installed $f" test -f "$instdir_unix/$f"
done
has_addin=0
case " ${built_libs[*]-} " in *" hloaddin.dll "*) has_addin=1 ;; esac
if [ $has_addin = 1 ]; then
  check_addin_registered HKCU "$instdir"
  check "a one-user install leaves the machine's classes alone" \
    regkey_absent "HKLM\Software\Classes\CLSID\\$addin_clsid"
fi
check "help file is the one built" cmp -s "$instdir_unix/Tavrin.chm" "$build/app/shell/Tavrin.chm"
for lnk in Tavrin.lnk "Tavrin Help.lnk" "Uninstall Tavrin.lnk"; do
  check "Start menu shortcut $lnk" test -f "$menu/$lnk"
done
check "DisplayName" test "$(regval "$key" DisplayName)" = "Tavrin"
check "DisplayVersion $version" test "$(regval "$key" DisplayVersion)" = "$version"
check "Publisher" test "$(regval "$key" Publisher)" = "Dorvex Software"
check "DisplayIcon" test "$(regval "$key" DisplayIcon)" = "\"$instdir\\Tavrin.exe\",0"
check "UninstallString" test "$(regval "$key" UninstallString)" = "\"$instdir\\uninstall.exe\""
check "InstallLocation" test "$(regval "$key" InstallLocation)" = "$instdir"
size=$(regval "$key" EstimatedSize)
exe_kb=$(( $(stat -c %s "$instdir_unix/Tavrin.exe") / 1024 ))
check "EstimatedSize ($size) covers the program ($exe_kb KB)" test -n "$size" -a "$((size))" -ge "$exe_kb"
open_cmd="\"$instdir\\Tavrin.exe\" \"%1\""
check ".ics handler" test "$(regdefault 'HKCU\Software\Classes\.ics')" = "Tavrin.ics"
check ".ics open command" test "$(regdefault 'HKCU\Software\Classes\Tavrin.ics\shell\open\command')" = "$open_cmd"
check "webcal is a URL protocol" regkey_exists 'HKCU\Software\Classes\webcal'
check "webcal URL Protocol value" test -n "$(wine reg query 'HKCU\Software\Classes\webcal' /v 'URL Protocol' 2>/dev/null | grep -c 'URL Protocol')"
check "webcal open command" test "$(regdefault 'HKCU\Software\Classes\webcal\shell\open\command')" = "$open_cmd"

# The shortcut's target is the installed program, and it runs: it writes its
# first calendar into the user's data folder.
target=$(/usr/bin/python3 "$root/tests/installer/lnk_target.py" "$menu/Tavrin.lnk")
check "shortcut target ($target)" test "$target" = "$instdir\\Tavrin.exe"
calendar=$profile/AppData/Roaming/Tavrin/mydata.bdy
check "program started from the shortcut's target and wrote its calendar" \
  starts_and_writes "$(winepath -u "$target")" "$calendar"
before=$(sum "$calendar")

# ---- 2. upgrade --------------------------------------------------------------
wine "$work/dist-newer/Tavrin-$newer-setup.exe" /S >/dev/null 2>&1; wineserver -w
check "upgrade went into the same folder" test -f "$instdir_unix/Tavrin.exe"
check "DisplayVersion after upgrade is $newer" test "$(regval "$key" DisplayVersion)" = "$newer"
check "upgrade kept the handlers" test "$(regdefault 'HKCU\Software\Classes\Tavrin.ics\shell\open\command')" = "$open_cmd"
check "upgrade kept the calendar" test -n "$before" -a "$(sum "$calendar")" = "$before"
check "one Programs folder" test "$(find "$profile" -name Tavrin.exe | wc -l)" -eq 1

# ---- 3. silent uninstall -----------------------------------------------------
# _?= keeps the uninstaller in place so that it finishes before we look (it
# cannot delete itself then, so uninstall.exe and the folder stay); Wine
# would quote an argument with blanks, so the line goes through a batch file.
printf '@"%s\\uninstall.exe" /S _?=%s\r\n' "$instdir" "$instdir" >"$work/uninstall.bat"
wine cmd /c "$(winepath -w "$work/uninstall.bat")" >/dev/null 2>&1; wineserver -w
check "program removed" test ! -e "$instdir_unix/Tavrin.exe"
check "help file removed" test ! -e "$instdir_unix/Tavrin.chm"
for f in "${built_libs[@]+"${built_libs[@]}"}"; do
  check "$f removed" test ! -e "$instdir_unix/$f"
done
check "shortcuts removed" test ! -e "$menu/Tavrin.lnk"
check "Uninstall entry removed" bash -c "! wine reg query '$key' >/dev/null 2>&1"
check ".ics handler removed" bash -c "! wine reg query 'HKCU\\Software\\Classes\\Tavrin.ics' >/dev/null 2>&1"
check "webcal handler removed" bash -c "! wine reg query 'HKCU\\Software\\Classes\\webcal' >/dev/null 2>&1"
check "calendar left alone" test "$(sum "$calendar")" = "$before"
[ $has_addin = 1 ] && check_addin_removed HKCU

# ---- 4. install for every user -----------------------------------------------
wine "$setup" /S /ALLUSERS >/dev/null 2>&1; wineserver -w
all_unix=$WINEPREFIX/drive_c/Program\ Files/Tavrin
all_dir=$(winepath -w "$all_unix")
all_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrin'
all_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Tavrin
for f in Tavrin.exe Tavrin.chm uninstall.exe "${built_libs[@]+"${built_libs[@]}"}"; do
  check "all users: installed $f under Program Files" test -f "$all_unix/$f"
done
check "all users: nothing in the user's Programs folder" test ! -e "$instdir_unix/Tavrin.exe"
check "all users: Start menu shortcut for everyone" test -f "$all_menu/Tavrin.lnk"
check "all users: Uninstall entry under HKLM" test "$(regval "$all_key" DisplayVersion)" = "$version"
check "all users: InstallLocation" test "$(regval "$all_key" InstallLocation)" = "$all_dir"
check "all users: no per-user Uninstall entry" regkey_absent "$key"
if [ $has_addin = 1 ]; then
  check_addin_registered HKLM "$all_dir"
  check "all users: no per-user add-in entry" \
    regkey_absent "HKCU\Software\Microsoft\Office\Outlook\Addins\\$addin_progid"
fi
printf '@"%s\\uninstall.exe" /S _?=%s\r\n' "$all_dir" "$all_dir" >"$work/uninstall-all.bat"
wine cmd /c "$(winepath -w "$work/uninstall-all.bat")" >/dev/null 2>&1; wineserver -w
check "all users: program removed" test ! -e "$all_unix/Tavrin.exe"
for f in "${built_libs[@]+"${built_libs[@]}"}"; do
  check "all users: $f removed" test ! -e "$all_unix/$f"
done
check "all users: shortcuts removed" test ! -e "$all_menu/Tavrin.lnk"
check "all users: Uninstall entry removed" regkey_absent "$all_key"
[ $has_addin = 1 ] && check_addin_removed HKLM
check "all users: the calendar left alone" test "$(sum "$calendar")" = "$before"

# ---- 5. portable package -----------------------------------------------------
wineserver -k >/dev/null 2>&1; wineserver -w
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1; wineserver -w
mkdir -p "$work/usb"
/usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work/usb"
portable=$work/usb/Tavrin
check "zip holds the program" test -f "$portable/Tavrin.exe"
check "zip holds the help file" test -f "$portable/Tavrin.chm"
for f in "${built_libs[@]+"${built_libs[@]}"}"; do
  check "zip holds $f" test -f "$portable/$f"
done
check "zip holds an empty tvprefs.txt" test -f "$portable/tvprefs.txt" -a ! -s "$portable/tvprefs.txt"
check "portable copy started and wrote its calendar beside the program" \
  starts_and_writes "$portable/Tavrin.exe" "$portable/mydata.bdy"
check "portable preferences written to tvprefs.txt" test -s "$portable/tvprefs.txt"
check "no calendar in the user's profile" test -z "$(find "$WINEPREFIX/drive_c/users" -name mydata.bdy -print -quit)"
check "no settings in the registry" bash -c "! wine reg query 'HKCU\\Software\\Dorvex Software\\Tavrin' >/dev/null 2>&1"

wineserver -k >/dev/null 2>&1
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
