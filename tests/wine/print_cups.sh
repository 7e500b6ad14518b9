#!/usr/bin/env bash
# Runs the printing test against a real printer: a private CUPS daemon (its
# own configuration, spool and socket under a temporary folder, started as
# root, no display) with a PDF printer queue. Wine prints to it through its
# CUPS support; the PDF files the queue writes are then checked by their text
# (pdftotext) and rendered to PNG (pdftoppm) into printing/ of the build folder
# (TAVRIN_BUILD, else the current one); with TAVRIN_UPDATE_DOCS=1 the pictures
# also replace those in docs/printing/ of the source.
# usage: print_cups.sh <wine-run.sh> <test.exe> <source dir>
set -euo pipefail
wine_run=$1; test_exe=$2; source_dir=$3

for tool in cupsd lpadmin pdftotext pdftoppm; do
  command -v "$tool" >/dev/null || { echo "print_cups.sh: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "print_cups.sh: the cups-pdf backend is missing"; exit 1; }

root=$(mktemp -d /tmp/tavrin-cups.XXXXXX)
out=$root/jobs
mkdir -p "$root/etc" "$root/spool/tmp" "$root/cache" "$root/state" "$root/log" "$root/run" "$out"
chmod -R a+rwx "$root"
cupsd_pid=""
cleanup() {
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT

cat > "$root/etc/cupsd.conf" <<CONF
Listen $root/run/cups.sock
LogLevel warn
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat > "$root/etc/cups-files.conf" <<CONF
ServerRoot $root/etc
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
ErrorLog $root/log/error_log
AccessLog $root/log/access_log
PageLog $root/log/page_log
SystemGroup root
Sandboxing Relaxed
CONF
mkdir -p "$root/etc/ssl" "$root/etc/ppd"

cupsd -f -c "$root/etc/cupsd.conf" -s "$root/etc/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=$root/run/cups.sock
for _ in $(seq 1 100); do [ -S "$CUPS_SERVER" ] && break; sleep 0.1; done
lpadmin -p TavrinPDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd 2>/dev/null
lpadmin -d TavrinPDF

# The PDF printer writes into the job owner's PDF folder; one run at a time
# uses it, and the test moves every file it waits for into $out.
pdf_dir=$(getent passwd "$(id -un)" | cut -d: -f6)/PDF
mkdir -p "$pdf_dir"
exec 9>/tmp/tavrin-cups-pdf.lock
flock 9
rm -f "$pdf_dir"/Tavrin_print_job*.pdf

export TAVRIN_PRINT_PDF_DIR=$pdf_dir TAVRIN_PRINT_OUT=$out
"$wine_run" "$test_exe"

# Each printout: its page count and the texts its pages must show.
fail=0
expect() {   # expect <file> <pages> <text>...
  local name=$1 f=$out/$1 pages=$2; shift 2
  if [ ! -s "$f" ]; then echo "missing printout $name"; fail=1; return; fi
  local n; n=$(pdfinfo "$f" 2>/dev/null | awk '/^Pages:/ {print $2}')
  [ "$n" = "$pages" ] || { echo "$name: $n pages, expected $pages"; fail=1; }
  local text; text=$(pdftotext -layout "$f" -)
  for t in "$@"; do
    grep -qF -- "$t" <<<"$text" || { echo "$name: no \"$t\" in the printed text"; fail=1; }
  done
}
absent() {   # absent <file> <text>...
  local name=$1 f=$out/$1; shift
  [ -s "$f" ] || return 0
  local text; text=$(pdftotext -layout "$f" -)
  for t in "$@"; do
    if grep -qF -- "$t" <<<"$text"; then echo "$name: \"$t\" should not be printed"; fail=1; fi
  done
}
expect month.pdf 3 "March 2031" "April 2031" "May 2031" "Sun" "Sat" "Picnic" "Tax day"
expect week.pdf 1 "December 30, 2030 - January 5, 2031" "Mon (30)" "Sun (5)" "New Year"
expect year.pdf 1 "2031" "January" "December"
# The list's nine default columns are wider than portrait paper: a second
# strip of pages carries the last columns.
expect list.pdf 2 "Event List for June 10, 2031" "Name" "Book club" "Dentist" "Comment"
# Past one-time events have no occurrence to come and are not listed.
absent list.pdf "Tax day" "Picnic" "New Year"

# Pictures of the printouts: into the build folder, and for the documentation
# only when asked.
pictures=${TAVRIN_BUILD:-$PWD}/printing
mkdir -p "$pictures"
for kind in month week year list; do
  rm -f "$pictures/$kind.png"
  [ -s "$out/$kind.pdf" ] && pdftoppm -png -r 50 -f 1 -l 1 -singlefile "$out/$kind.pdf" "$pictures/$kind" || true
done
if [ "${TAVRIN_UPDATE_DOCS:-0}" = 1 ] && [ $fail = 0 ]; then
  docs=$source_dir/docs/printing
  mkdir -p "$docs"
  for kind in month week year list; do
    if [ -s "$pictures/$kind.png" ]; then cp "$pictures/$kind.png" "$docs/$kind.png"; fi
  done
fi
exit $fail
