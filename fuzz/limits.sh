#!/usr/bin/env bash
# Limits on hostile input: runs runemap on endless, huge and malformed inputs
# and map files, checks the documented result of each, and measures its peak
# resident memory with /usr/bin/time.
#
#   fuzz/limits.sh [-q] [-b RUNEMAP]
#
#   -q          quick: the big cases scaled down (200 MB streams, 20 MB line,
#               100,000-line map, 2 MB map line, 1,000-file include chain)
#   -b RUNEMAP  the program to run (default build/bin/runemap)
#
# One line per case: the case, ok or FAIL, peak RSS in MB, seconds. A case
# fails when its output, report or exit status is not the documented one,
# when its peak RSS is over the bound given for it, or when it takes longer
# than its time bound (set with `within SECONDS` before `report`; generous,
# for a loaded machine: they catch growth far beyond the work, not speed).
# Exits 1 if any case failed.
set -uo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
runemap="$source_dir/build/bin/runemap"
quick=0
while getopts "qb:" option; do
  case "$option" in
    q) quick=1 ;;
    b) runemap="$OPTARG" ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done
[ -x "$runemap" ] || { echo "no program at $runemap" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package: time)" >&2; exit 2; }
runemap="$(cd "$(dirname "$runemap")" && pwd)/$(basename "$runemap")"

if [ $quick -eq 1 ]; then
  stream_mb=200 line_mb=20 map_lines=100000 map_line_mb=2 chain=1000
else
  stream_mb=2048 line_mb=100 map_lines=1000000 map_line_mb=10 chain=10000
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failures=0

# Blocks of 4 MiB to repeat: mixed UTF-8 text (ASCII, Latin-1, the euro
# sign, an emoji, a stray continuation byte, a cut sequence, newlines), and
# the same without newlines for the single line.
python3 - <<'PY'
import random
rng = random.Random(7)
pieces = ['plain ASCII words ', 'Gr\u00fc\u00dfe ', '20 \u20ac ', '\U0001F600 ', '\t', 'x']
text = bytearray()
while len(text) < 4 << 20:
    text += rng.choice(pieces).encode()
    if rng.random() < 0.02: text += b'\x80'
    if rng.random() < 0.02: text += b'\xe2\x82\n'
    if rng.random() < 0.05: text += b'\n'
open('block', 'wb').write(text[:4 << 20])
open('line_block', 'wb').write(text[:4 << 20].replace(b'\n', b' '))
PY

# repeat FILE BYTES: FILE over and over, cut at BYTES.
repeat() {
  { while :; do cat "$1" || break; done; } 2>/dev/null | head -c "$2"
}

# run NAME MAX_RSS_MB EXPECTED_STATUS COMMAND...: runs COMMAND, which runs
# runemap through /usr/bin/time (`timed`, or the same inside a pipeline),
# with its standard output in $out and standard error in $err, and checks
# the exit status. `check` adds checks of the result; `report` checks the
# RSS bound and prints the case's line.
case_count=0
run() {
  local max_rss="$2" want_status="$3"
  case_name="$1" case_ok=1 case_max_rss="$max_rss"
  case_count=$((case_count + 1))
  out="case$case_count.out" err="case$case_count.err"
  shift 3
  rm -f "$work/time.txt"
  "$@" >"$out" 2>"$err"
  status=$?
  [ "$status" -eq "$want_status" ] || fail "exit status $status, expected $want_status"
}
timed() { /usr/bin/time -f '%M %e' -o "$work/time.txt" "$runemap" "$@"; }
export runemap work
export -f repeat timed
fail() {
  case_ok=0
  echo "  $case_name: $*" >&2
}
check() { "$@" || fail "check failed: $*"; }
same_text() {  # FILE TEXT: the file holds exactly TEXT
  [ "$(cat "$1"; echo .)" = "$2." ]
}
case_max_seconds=""
within() { case_max_seconds=$1; }
report() {
  read -r rss_kb seconds < <(tail -n 1 "$work/time.txt")
  local rss_mb=$(( (rss_kb + 1023) / 1024 ))
  [ "$rss_mb" -le "$case_max_rss" ] || fail "peak RSS $rss_mb MB over $case_max_rss MB"
  if [ -n "$case_max_seconds" ]; then
    awk -v s="$seconds" -v m="$case_max_seconds" 'BEGIN { exit !(s <= m) }' ||
      fail "took $seconds s, over $case_max_seconds s"
    case_max_seconds=""
  fi
  printf '%-44s %-4s %6s MB %8s s\n' "$case_name" "$([ $case_ok -eq 1 ] && echo ok || echo FAIL)" \
    "$rss_mb" "$seconds"
  [ $case_ok -eq 1 ] || failures=$((failures + 1))
}
printf '%-44s %-4s %9s %10s\n' case result "peak RSS" time

# ---- endless and huge input ----
bytes=$((stream_mb << 20))
run "utf8 stream of $stream_mb MB through a pipe" 32 0 \
  bash -c "repeat block $bytes | timed -8 | wc -c"
check [ "$(cat "$out")" -gt "$bytes" ]
report

run "utf8 single line of $line_mb MB" 32 0 \
  bash -c "repeat line_block $((line_mb << 20)) | timed -8 | wc -c"
check [ "$(cat "$out")" -gt $((line_mb << 20)) ]
report

run "utf7 '+' run of $stream_mb MB" 32 0 \
  bash -c "head -c $bytes /dev/zero | tr '\\0' + | timed -7 | wc -c"
# Every 16 bits of '+' letters (62: 111110) make one unit, written as
# "[U+XXXX]" (8 bytes); the first of them is 0xFBEF.
check [ "$(cat "$out")" -eq $(( (bytes - 1) * 6 / 16 * 8 )) ]
report

# ---- map files ----
python3 - "$map_lines" "$map_line_mb" "$chain" <<'PY'
import sys
lines, line_mb, chain = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
with open('big.map', 'w') as f:  # symbol lines over 0x100..0xFFFF, again and again
    for i in range(lines):
        f.write('U+%04X text%d\n' % (0x100 + i % 0xFF00, i))
with open('big_bad.map', 'w') as f:  # the same, but the last line is wrong
    for i in range(lines - 1):
        f.write('U+%04X text%d\n' % (0x100 + i % 0xFF00, i))
    f.write('D 5 4 #SKIP#\n')
with open('long_comment.map', 'w') as f:  # one line: a comment, then 'x's
    f.write('#' + 'x' * (line_mb << 20) + '\n')
with open('long_blank.map', 'w') as f:  # one line of spaces, then a definition
    f.write(' ' * (line_mb << 20) + '\n0x41 Z\n')
with open('self.map', 'w') as f:
    f.write('0x41 a\nI self.map\n')
for i in range(chain):
    with open('chain%d.map' % i, 'w') as f:
        f.write('I chain%d.map\n' % (i + 1))
with open('huge_field.map', 'w') as f:
    f.write('D 0 255 uchar %2147483647d\nD 0x100 0x100 ulong %-2147483647lX\n')
PY
printf 'A\xc4\x80\n' >one_of_each.txt

# A map file may take 8 MB and 4 times its size, whatever it holds.
map_bound=$(( 8 + 4 * ($(stat -c %s big.map) + 1048575) / 1048576 ))
run "map of $map_lines symbol lines" "$map_bound" 0 timed -8 -f big.map one_of_each.txt
# U+0100 is defined again every 0xFF00 lines; the last definition wins.
last=$(( (map_lines - 1) / 0xFF00 * 0xFF00 ))
check same_text "$out" "A$(printf 'text%d' $last)"$'\n'
report

run "map of $map_lines lines, error on the last" "$map_bound" 1 timed -8 -f big_bad.map one_of_each.txt
check same_text "$err" $'\nError runemap: in file "big_bad.map", line '"$map_lines"$': Illegal range\n\n'
check [ ! -s "$out" ]
report

run "map with a comment line of $map_line_mb MB" 32 1 timed -8 -f long_comment.map one_of_each.txt
# Cut into pieces of 2047 bytes: the second piece is a line of 'x's.
check same_text "$err" $'\nError runemap: Missing value in "long_comment.map", line 2\n\n'
report

run "map with a blank line of $map_line_mb MB" 32 0 timed -8 -f long_blank.map one_of_each.txt
check same_text "$out" $'Z[U+0100]\n'
report

run "map that includes itself" 32 1 timed -v -8 -f self.map one_of_each.txt
check same_text "$err" "$(for i in $(seq 11); do echo "Begin self.map"; done)"$'\n\nError runemap: File "self.map": nesting too deep\n\n'
report

run "chain of $chain map files including the next" 32 1 timed -8 -f chain0.map one_of_each.txt
check same_text "$err" $'\nError runemap: File "chain11.map": nesting too deep\n\n'
report

# A width of INT_MAX: the field is written whole, 2 GB for each character,
# for byte values as above 255.
run "template of width 2147483647" 32 0 \
  bash -c "printf 'A\\xc4\\x80' | timed -8 -f huge_field.map | wc -c"
check [ "$(cat "$out")" -eq $((2 * 2147483647)) ]
report

# ---- inputs and maps that would make memory or time grow beyond the work ----
python3 - "$quick" <<'PY'
import sys
quick = sys.argv[1] == '1'
def utf8(c):  # the generous forms, up to six bytes
    if c < 0x80: return bytes([c])
    n = 2 if c < 0x800 else 3 if c < 0x10000 else 4 if c < 0x200000 else 5 if c < 0x4000000 else 6
    out = []
    for _ in range(n - 1):
        out.append(0x80 | (c & 0x3F)); c >>= 6
    out.append(((0xFF00 >> n) & 0xFF) | c)
    return bytes(reversed(out))
open('wide.map', 'w').write('D 0x100 0x10FFFF ulong %65000lX\n')
open('sixteen.map', 'w').write('D 0x100 0x7FFFFFFF ulong %16lX\n')
# 200 characters, each on a page of its own
open('pages200.txt', 'wb').write(b''.join(utf8(0x100 + 256 * i) for i in range(200)))
# one character on every page below 0x110000, and every code point once
open('every_page.txt', 'wb').write(b''.join(utf8(p * 256 + 0x41) for p in range(1, 0x1100)))
step = 16 if quick else 1
open('every_code_point.txt', 'wb').write(
    b''.join(utf8(c) for c in range(0x80, 0x110000, step) if c != 0x0A))
# distinct 31-bit values in 6-byte forms
count = 1000000 if quick else 10000000
with open('distinct.txt', 'wb') as f:
    for base in range(0x4000000, 0x4000000 + count, 100000):
        f.write(b''.join(utf8(c) for c in range(base, min(base + 100000, 0x4000000 + count))))
# eleven files each including the next four times
for i in range(11):
    with open('fan%d.map' % i, 'w') as f:
        f.write('0x41 %d\n' % i if i == 10 else ('I fan%d.map\n' % (i + 1)) * 4)
# 400 lines each giving every byte value a 65536-byte text
open('byte_fields.map', 'w').write('D 0 255 uchar %65536d\n' * 400)
PY

run "200 long texts, one a page (%65000lX)" 32 0 \
  bash -c "timed -8 -f wide.map pages200.txt | wc -c"
check [ "$(cat "$out")" -eq $((200 * 65000)) ]
within 30
report

run "every page once, built-in tables" 8 0 timed -8 every_page.txt
check [ "$(wc -c <"$out")" -gt 0 ]
within 10
report

run "every page once, %16lX over every code point" 8 0 timed -8 -f sixteen.map every_page.txt
check [ "$(wc -c <"$out")" -eq $(( (0x1100 - 1) * 16 )) ]
within 10
report

run "every code point once, built-in tables" 8 0 timed -8 every_code_point.txt
check [ "$(wc -c <"$out")" -gt 0 ]
within 30
report

run "-e on distinct 31-bit values" 8 3 bash -c "set -o pipefail; timed -8 -e distinct.txt | wc -c"
within 60
report

# The summary lists at most 100,000 characters: bounded by that, whatever
# the input.
run "-s on distinct 31-bit values" 24 0 bash -c "set -o pipefail; timed -8 -s distinct.txt 2>&1 >/dev/null | tail -n 1 > summary.txt"
check grep -q '^([0-9]* more occurrences of characters not listed: the summary lists at most 100000)$' summary.txt
within 60
report

run "eleven map files each including the next four times" 32 1 timed -8 -f fan0.map one_of_each.txt
check grep -q 'Too many map files: more than 10000 loaded' "$err"
within 30
report

run "400 byte ranges of 65536-byte texts" 32 0 bash -c "timed -8 -f byte_fields.map one_of_each.txt | wc -c"
check [ "$(cat "$out")" -gt $((2 * 65536)) ]
within 30
report

run "$stream_mb MB of 0xFE bytes" 32 0 \
  bash -c "head -c $bytes /dev/zero | tr '\\0' '\\376' | timed -8 | wc -c"
check [ "$(cat "$out")" -eq "$bytes" ]
within 60
report

# ---- what the input and the output are ----
mkdir a_directory
run "a directory as input" 32 2 timed -8 a_directory
check same_text "$err" $'input in flex scanner failed\n'
report

run "/dev/null as standard input, no file" 32 1 bash -c "timed -8 </dev/null"
check grep -q '^Usage: runemap -7|-8 \[-f mapfile\] \[-v\] \[-w\] \[infile\]$' "$err"
check [ ! -s "$out" ]
report

mkfifo a_fifo
repeat block $((8 << 20)) >a_fifo &
writer=$!
run "a FIFO as input (8 MB)" 32 0 timed -8 a_fifo
wait "$writer"
check cmp -s "$out" <(repeat block $((8 << 20)) | "$runemap" -8)
check [ -s "$out" ]
report

run "/dev/full as standard output" 32 1 bash -c "timed -8 one_of_each.txt >/dev/full"
check same_text "$err" $'\nError runemap: Writing output: No space left on device\n\n'
report

echo "$case_count cases, $failures failed"
[ "$failures" -eq 0 ]
