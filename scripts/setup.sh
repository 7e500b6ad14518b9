#!/usr/bin/env bash
# Installs what building and testing Tavrin needs on a Debian 12 machine (run as root).
# Safe to run again: it only installs what is missing.
set -euo pipefail

need_pkgs=(
  build-essential cmake ninja-build pkg-config git ca-certificates openssl
  g++-mingw-w64-i686 mingw-w64-tools
  wine wine32:i386 xvfb xauth imagemagick
  googletest libgtest-dev libbenchmark-dev libssl-dev
  clang
  p7zip-full libical-dev
  python3 python3-dateutil python3-icalendar python3-recurring-ical-events python3-ephem python3-aiosmtpd
  unicode-cldr-core tzdata
  dpkg-dev ccache
  fp-utils nsis x11vnc fonts-wine x11-utils
  cups printer-driver-cups-pdf poppler-utils libcups2:i386
)

if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh: run as root (it installs packages with apt-get)" >&2
  exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  touch /tmp/.tavrin-apt-stale
fi

missing=()
for p in "${need_pkgs[@]}"; do
  name=${p%%:*}; arch=${p#*:}; [ "$arch" = "$p" ] && arch=""
  if [ -n "$arch" ]; then q="$name:$arch"; else q="$name"; fi
  status=$(dpkg-query -W -f='${Status}' "$q" 2>/dev/null || true)
  case "$status" in *"install ok installed"*) ;; *) missing+=("$p") ;; esac
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup.sh: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
rm -f /tmp/.tavrin-apt-stale
