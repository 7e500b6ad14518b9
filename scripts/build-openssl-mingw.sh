#!/usr/bin/env bash
# Builds OpenSSL's libcrypto and libssl (with TLS, for the mail library) for
# 32-bit Windows (i686-w64-mingw32, static) from Debian's own openssl source
# package and caches the result.
#
#   scripts/build-openssl-mingw.sh            -> prints the install prefix
#
# The prefix is $TAVRIN_OPENSSL_MINGW, or ~/.cache/tavrin/openssl-mingw-i686-tls.
# When the prefix already holds a complete build (stamp file naming this
# build's flavour, libcrypto and libssl), nothing is fetched or built; an older
# crypto-only build is never taken for a complete one. Progress goes to stderr; stdout carries only the prefix, so
# callers can write prefix=$(scripts/build-openssl-mingw.sh).
#
# The source comes through apt with a deb-src entry derived from the machine's
# own apt sources, kept in a private temporary folder: the system's apt
# configuration and package lists stay untouched.
set -euo pipefail

prefix=${TAVRIN_OPENSSL_MINGW:-${HOME:?}/.cache/tavrin/openssl-mingw-i686-tls}
stamp_name=.tavrin-openssl-stamp
# Changing what is built changes this key, so that a cache of another flavour
# is rebuilt.
flavour="libcrypto+libssl tls1.2 tls1.3 sock"
cross=i686-w64-mingw32-

log() { echo "build-openssl-mingw: $*" >&2; }
die() { log "$*"; exit 1; }

complete() {
    [ -f "$1/$stamp_name" ] && grep -qxF "flavour $flavour" "$1/$stamp_name" &&
        [ -f "$1/lib/libcrypto.a" ] && [ -f "$1/lib/libssl.a" ] &&
        [ -f "$1/include/openssl/evp.h" ] && [ -f "$1/include/openssl/ssl.h" ] &&
        [ -f "$1/include/openssl/configuration.h" ]
}

if complete "$prefix"; then
    echo "$prefix"
    exit 0
fi

# One build at a time per prefix; a second caller waits and then finds the cache.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if complete "$prefix"; then
    echo "$prefix"
    exit 0
fi

for tool in apt-get dpkg-source make perl "${cross}gcc" "${cross}ar" "${cross}ranlib"; do
    command -v "$tool" >/dev/null 2>&1 || die "missing tool: $tool (run scripts/setup.sh)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-openssl.XXXXXX")
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
# apt drops to its sandbox user for downloads; let it reach the private folders.
chmod 755 "$work"

# --- a private apt configuration with source entries -------------------------
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
sources=$work/apt/sources.sources
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' \
        /etc/apt/sources.list.d/debian.sources >"$sources"
    grep -q '^Types: deb-src' "$sources" || die "no 'Types: deb' stanza in debian.sources"
    srcopt=(-o "Dir::Etc::SourceList=$sources" -o "Dir::Etc::SourceParts=/dev/null")
elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    # Older one-line format.
    sed -n -e 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$work/apt/sources.list"
    srcopt=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null")
else
    die "no apt sources found to derive a deb-src entry from"
fi
aptopt=("${srcopt[@]}"
        -o "Dir::State::Lists=$work/apt/lists"
        -o "Dir::Cache=$work/apt/cache"
        -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
        -o "Debug::NoLocking=1")
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown -R _apt "$work/apt/lists/partial" "$work/src" 2>/dev/null || true
fi

log "fetching the openssl source package index"
apt-get -q "${aptopt[@]}" update >&2
# Newest version first; a mirror may still lack the files of the very newest
# one, so older versions of the index are tried in turn.
versions=$(apt-cache "${aptopt[@]}" showsrc openssl 2>/dev/null |
           sed -n 's/^Version:[[:space:]]*//p' | sort -u)
[ -n "$versions" ] || die "the source index holds no openssl package"
ordered=()
for v in $versions; do
    placed=0
    for i in "${!ordered[@]}"; do
        if dpkg --compare-versions "$v" gt "${ordered[$i]}"; then
            ordered=("${ordered[@]:0:$i}" "$v" "${ordered[@]:$i}")
            placed=1
            break
        fi
    done
    [ "$placed" -eq 1 ] || ordered+=("$v")
done
dsc=
for v in "${ordered[@]}"; do
    log "downloading the openssl source package $v"
    rm -f "$work"/src/openssl_*
    if (cd "$work/src" && apt-get -q "${aptopt[@]}" source --download-only "openssl=$v" >&2); then
        dsc=$(ls "$work"/src/openssl_*.dsc 2>/dev/null | head -n1)
        [ -n "$dsc" ] && break
    fi
    log "openssl $v could not be fetched completely; trying an older version"
done
[ -n "$dsc" ] || die "no version of the openssl source package could be fetched"
version=$(sed -n 's/^Version:[[:space:]]*//p' "$dsc" | head -n1)
log "unpacking openssl $version (with Debian's patches)"
# apt has already checked the files against the signed archive index.
(cd "$work/src" && dpkg-source --no-check -x "$(basename "$dsc")" openssl >&2)

# --- cross-build libcrypto and libssl ------------------------------------------
staging=$work/install
cd "$work/src/openssl"
log "configuring for mingw (i686)"
./Configure mingw --cross-compile-prefix="$cross" \
    no-shared no-asm no-tests no-ssl3 no-tls1 no-tls1_1 no-dtls no-engine no-legacy \
    no-module no-comp no-ocsp no-cms no-ct no-ts no-srp no-psk no-dso no-ui-console \
    --prefix=/ --libdir=lib >&2
jobs=${TAVRIN_JOBS:-2}
log "building libcrypto and libssl (make -j$jobs)"
make -j"$jobs" build_generated >&2
make -j"$jobs" libcrypto.a libssl.a >&2

mkdir -p "$staging/lib" "$staging/include/openssl"
cp libcrypto.a libssl.a "$staging/lib/"
cp include/openssl/*.h "$staging/include/openssl/"
cp LICENSE.txt "$staging/" 2>/dev/null || true
printf 'openssl %s\ntarget mingw i686\nflavour %s\n' "$version" "$flavour" >"$staging/$stamp_name"

# --- move the finished build into the cache -----------------------------------
if [ -e "$prefix" ]; then
    # Only ever replace an earlier incomplete build of this script.
    leftovers=$(ls -A "$prefix" | grep -v -x -E "lib|include|LICENSE\.txt|$stamp_name" || true)
    [ -z "$leftovers" ] || die "$prefix exists and holds other files; remove it or set TAVRIN_OPENSSL_MINGW"
    rm -rf "$prefix"
fi
cp -a "$staging" "$prefix.partial.$$"
mv "$prefix.partial.$$" "$prefix"
complete "$prefix" || die "installation in $prefix is incomplete"
log "done: openssl $version in $prefix"
echo "$prefix"
