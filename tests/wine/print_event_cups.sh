#!/usr/bin/env bash
# Runs the test of printing one event from a view against a real printer: a
# private CUPS daemon (its own configuration, spool and socket under a
# temporary folder, no display) with a PDF printer queue. Wine prints to it
# through its CUPS support; the PDF the queue writes is checked by its text.
# usage: print_event_cups.sh <wine-run.sh> <test.exe>
set -euo pipefail
wine_run=$1; test_exe=$2

for tool in cupsd lpadmin pdftotext pdftoppm; do
  command -v "$tool" >/dev/null || { echo "print_event_cups.sh: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "print_event_cups.sh: the cups-pdf backend is missing"; exit 1; }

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

# The event's details, and nothing of the other event of that day.
fail=0
f=$out/event.pdf
if [ ! -s "$f" ]; then
  echo "missing printout event.pdf"; exit 1
fi
n=$(pdfinfo "$f" 2>/dev/null | awk '/^Pages:/ {print $2}')
[ "$n" = "1" ] || { echo "event.pdf: $n pages, expected 1"; fail=1; }
text=$(pdftotext -layout "$f" -)
for t in "Garden party" "Date:" "Time:" "Type:" "Frequency:" "2031" "Bring the lanterns" "and the folding chairs"; do
  grep -qF -- "$t" <<<"$text" || { echo "event.pdf: no \"$t\" in the printed text"; fail=1; }
done
if grep -qF "Library books due" <<<"$text"; then
  echo "event.pdf: the other event of the day was printed too"; fail=1
fi
exit $fail
