#!/usr/bin/env bash
# Sets the machine up (packages, the Windows build of libcrypto) and builds
# both trees: build/native (Linux: portable code, unit tests, benchmarks) and
# build/win (the 32-bit Windows deliverables and their Wine tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

win_args=()
if [ -f scripts/build-openssl-mingw.sh ]; then
  prefix=$(bash scripts/build-openssl-mingw.sh | tail -n 1)
  win_args+=("-DTAVRIN_OPENSSL_MINGW=$prefix")
fi

jobs=${TAVRIN_JOBS:-$(nproc)}

# The compiler cache is keyed on paths relative to the tree, so every work tree shares it.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/native -j "$jobs"

cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release "${win_args[@]}" >/dev/null
ninja -C build/win -j "$jobs"
