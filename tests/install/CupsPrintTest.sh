#!/usr/bin/env bash
# Prints through a real CUPS server: a private cupsd with a cups-pdf queue.
# The queue must be listed, a three-page document with a bulleted list must
# arrive whole (each sheet the queue writes looks like the sheet the file
# printer writes for the same job, bullets included), n-up, booklet and
# two-sided jobs must reach the queue in the same sheet order as on the file
# printer, and a stopped server must give a prompt answer instead of a hang.
# Usage: CupsPrintTest.sh QTOOL
# Exits 77 (skipped) without root rights or without the CUPS packages.
set -uo pipefail
qtool=$1
skip() { echo "SKIP: $*"; exit 77; }
for tool in cupsd lpadmin lpstat pdftoppm pdftotext compare gs; do
  command -v "$tool" >/dev/null || skip "$tool is missing (tools/setup --tests installs the printing packages)"
done
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "cups-pdf is missing (printer-driver-cups-pdf)"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] || skip "no cups-pdf PPD"
# cups-pdf reads its queue's settings from /etc/cups only, and runs as root.
[ "$(id -u)" = 0 ] && [ -w /etc/cups ] || skip "needs root to start cupsd with a cups-pdf queue"

work=$(mktemp -d /tmp/qul-cups-XXXXXX)
chmod 755 "$work"
queue="QuillaneTest$$"
queueconf="/etc/cups/cups-pdf-$queue.conf"
cupsd_pid=""
cleanup() {
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -f "$queueconf"
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cups="$work/cups"
mkdir -p "$cups"/{spool,cache,state,log,tmp} "$work/out" "$work/cpspool" "$work/file"
chmod 1777 "$cups/tmp"
chgrp lp "$cups/spool" "$cups/cache" 2>/dev/null
chmod 0770 "$cups/spool" "$cups/cache"
cat >"$cups/cupsd.conf" <<CONF
Listen $cups/cups.sock
LogLevel warn
WebInterface No
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
cat >"$cups/cups-files.conf" <<CONF
ServerRoot $cups
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
CONF
cat >"$queueconf" <<CONF
Out $work/out
AnonDirName $work/out
Spool $work/cpspool
Log $cups/log
Grp root
CONF
export CUPS_SERVER="$cups/cups.sock"
cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$cups/log/cupsd.out" 2>&1 &
cupsd_pid=$!
# lpstat -r exits 0 whether or not the scheduler runs: read what it says.
running() { [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]; }
for _ in $(seq 300); do running && break; sleep 0.1; done
running || { cat "$cups/log/"*; fail "cupsd did not start"; exit 1; }
added=""
for _ in $(seq 20); do
  lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" 2>/dev/null && { added=1; break; }
  sleep 0.5
done
[ -n "$added" ] || { cat "$cups/log/"*; fail "lpadmin"; exit 1; }

export QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
       XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

listed=$("$qtool" printers 2>&1)
echo "$listed" | grep -qx "$queue" || fail "the printer list lacks the queue: $listed"

doc="$work/Shopping.rtf"
cat >"$doc" <<'RTF'
{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}
{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc23\levelstartat1{\leveltext\'01\u8226 ?;}{\levelnumbers;}\fi-360\li720}\listid1}}
{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}
\pard\fs48 Page one\par
\pard\ls1\fi-360\li720\fs48 Apples\par
\pard\ls1\fi-360\li720\fs48 Pears\par
\pard\page\fs48 Page two\par
\pard\page\fs48 Page three\par}
RTF

# Waits until the queue has finished `jobs` jobs and cups-pdf wrote them.
wait_for_jobs() {
  local jobs=$1
  for _ in $(seq 300); do
    if [ -z "$(lpstat -o "$queue" 2>/dev/null)" ] && [ "$(ls "$work/out" | grep -c '\.pdf$')" -ge "$jobs" ]; then
      sleep 0.3
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# The sheets of PDF files, in order, as grey PNGs at 40 dpi.
render() {
  local prefix=$1; shift
  local n=0 f
  for f in "$@"; do
    n=$((n + 1))
    pdftoppm -r 40 -gray -png "$f" "$prefix-$n" 2>/dev/null
  done
  ls "$prefix"-*.png 2>/dev/null | sort -V
}

# Sheets are compared in blocks of 4 by 4 pixels, so that the queue's half a
# pixel of shift does not count while a missing word or bullet does.
blocks() { convert "$1" -scale 25% "$2"; }
ink_pixels() { convert "$1" -threshold 80% -negate -format '%[fx:round(mean*w*h)]' info:; }
differing() { compare -metric AE -fuzz 20% "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

# Prints with the options on the file printer and on the queue; the queue's
# sheets must look like the file printer's, one by one.
check_mode() {
  local label=$1; shift
  rm -f "$work/out/"*
  "$qtool" print "$doc" --pdf "$work/file/$label.pdf" "$@" >"$work/file/$label.txt" 2>/dev/null ||
    { fail "$label: the file printer printed nothing"; return; }
  local jobs
  jobs=$(sed -n 's/.* in \([0-9]*\) job(s)/\1/p' "$work/file/$label.txt")
  "$qtool" print "$doc" --printer "$queue" "$@" >/dev/null 2>&1 || { fail "$label: nothing reached the queue"; return; }
  wait_for_jobs "$jobs" || { fail "$label: the queue wrote $(ls "$work/out" | wc -l) of $jobs job(s)"; return; }
  local queued=() f
  while IFS= read -r f; do queued+=("$work/out/$f"); done < <(ls "$work/out" | sed -n 's/.*job_\([0-9]*\)\.pdf$/\1 &/p' | sort -n | cut -d' ' -f2-)
  mapfile -t want < <(render "$work/file/$label-want" "$work/file/$label.pdf")
  mapfile -t got < <(render "$work/file/$label-got" "${queued[@]}")
  [ "${#want[@]}" = "${#got[@]}" ] || { fail "$label: ${#got[@]} sheet(s) reached the queue, not ${#want[@]}"; return; }
  local i diff ink
  for i in "${!want[@]}"; do
    blocks "${want[$i]}" "$work/want.png"
    blocks "${got[$i]}" "$work/got.png"
    diff=$(differing "$work/want.png" "$work/got.png")
    if [ "$(identify -format '%w' "$work/want.png")" != "$(identify -format '%w' "$work/got.png")" ]; then
      # The queue turns a landscape sheet onto its portrait paper; either turn
      # back must then match.
      local turn d
      diff=""
      for turn in 90 270; do
        convert "$work/got.png" -rotate "$turn" "$work/turned.png"
        d=$(differing "$work/want.png" "$work/turned.png")
        [ -z "$diff" ] || [ "$d" -lt "$diff" ] && diff=$d
      done
    fi
    ink=$(ink_pixels "$work/want.png")
    [ -n "${TRACE:-}" ] && echo "$label sheet $((i + 1)): $diff differing, $ink inked"
    # A missing word would differ in about as many pixels as it inks.
    awk -v d="$diff" -v k="$ink" 'BEGIN { exit !(d + 0 <= 2 + k * 0.1) }' ||
      fail "$label: sheet $((i + 1)) differs from the file printer's in $diff pixels (it inks $ink)"
  done
  echo "$label: ${#got[@]} sheet(s) in $jobs job(s) as on the file printer"
}

check_mode plain
# The bullets: the queue's first page has ink where the file printer's
# first page has its bullets.
bullets=$(pdftotext -f 1 -l 1 -bbox "$work/file/plain.pdf" - 2>/dev/null | grep -c '>•<')
[ "$bullets" = 2 ] || fail "the file printer's page shows $bullets bullet(s), not 2"
box=$(pdftotext -f 1 -l 1 -bbox "$work/file/plain.pdf" - 2>/dev/null | grep '>•<' | head -n 1 |
      sed 's/.*xMin="\([0-9.]*\)" yMin="\([0-9.]*\)" xMax="\([0-9.]*\)" yMax="\([0-9.]*\)".*/\1 \2 \3 \4/')
if [ -n "$box" ] && [ -f "$work/file/plain-got-1-1.png" ]; then
  read -r x0 y0 x1 y1 <<<"$box"
  geometry=$(awk -v a="$x0" -v b="$y0" -v c="$x1" -v d="$y1" 'BEGIN {
    s = 40 / 72; printf "%dx%d+%d+%d", (c - a) * s + 2, (d - b) * s + 2, a * s - 1, b * s - 1 }')
  ink=$(convert "$work/file/plain-got-1-1.png" -crop "$geometry" +repage -threshold 50% -negate -format '%[fx:mean]' info:)
  awk -v i="$ink" 'BEGIN { exit !(i > 0.05) }' || fail "no bullet where the queue's page should show one (ink $ink)"
else
  fail "no bullet box or no page from the queue"
fi
# The comparison tells sheets apart: page 1 against page 2 must differ.
blocks "$work/file/plain-want-1-1.png" "$work/want.png"
blocks "$work/file/plain-got-1-2.png" "$work/got.png"
diff=$(differing "$work/want.png" "$work/got.png")
ink=$(ink_pixels "$work/want.png")
awk -v d="$diff" -v k="$ink" 'BEGIN { exit !(d + 0 > 2 + k * 0.1) }' || fail "pages 1 and 2 compare alike ($diff, ink $ink)"
check_mode two-per-sheet --per-sheet 2
check_mode booklet --booklet 4 --per-sheet 2
check_mode manual-two-sided-feed0 --two-sided 0
# The order the Parts give, read off the sheets: with feed code 0 the first
# pass prints the fronts last to first, the second the backs (pages 3, 1, 2).
order=$(pdftotext "$work/file/manual-two-sided-feed0.pdf" - 2>/dev/null | grep -o 'Page [a-z]*' | tr '\n' ',')
[ "$order" = "Page three,Page one,Page two," ] || fail "manual two-sided order is $order"
check_mode manual-two-sided-feed3 --two-sided 3
check_mode duplex --duplex --two-sided 0


# A stopped server: the list and a job answer at once.
kill "$cupsd_pid"; wait "$cupsd_pid" 2>/dev/null; cupsd_pid=""
start=$(date +%s)
listed=$(timeout 30 "$qtool" printers 2>&1); status=$?
[ "$status" = 124 ] && fail "the printer list hangs with CUPS stopped"
echo "$listed" | grep -qx "$queue" && fail "a stopped server's queue is still listed"
out=$(timeout 30 "$qtool" print "$doc" --printer "$queue" 2>&1); status=$?
[ "$status" = 124 ] && fail "printing hangs with CUPS stopped"
[ "$status" != 0 ] || fail "printing to a stopped server reported success"
echo "$out" | grep -q "nothing printed to $queue" || fail "no clear answer with CUPS stopped: $out"
[ $(( $(date +%s) - start )) -le 20 ] || fail "the answers with CUPS stopped took too long"

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "CUPS print test passed"
