#!/bin/sh
# DOC01.EXE under DOSBox against the native DOC01 given the same input: a bad
# argument, pages through a redirected standard output (/s and /p), a find
# typed on a redirected standard input, and the text copy. Every output must
# match byte for byte, and the exit codes must agree.
# Arguments: BUILD_DIR SOURCE_DIR.
set -u
build=$(cd "$1" && pwd)
exe=$build/dos/DOC01.EXE
native=$build/bin/DOC01

fail() {
  echo "FAIL: $*"
  status=1
}

for f in "$exe" "$native"; do
  [ -f "$f" ] || { echo "FAIL: $f is missing: build the shipped set first (make)"; exit 1; }
done
command -v dosbox > /dev/null || { echo "FAIL: dosbox is missing: sudo apt-get install -y dosbox"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dosbox_shipped.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/c" "$work/native"
cp "$exe" "$work/c/DOC01.EXE"

# The key streams: an extended key is 0x00 and its code.
printf '\000\121\033' > "$work/c/PGDN.KEY"         # PgDn, ESC
printf ' \000\121 \033' > "$work/c/PAUSE.KEY"      # two pages on, ESC
printf '\000\101lord\r\000\102\033' > "$work/c/FIND.KEY"  # F7 "lord" Enter, F8, ESC
printf '\000\041y\033' > "$work/c/COPY.KEY"        # Alt-F, y, ESC

# One run per line: name, command tail, key file ("" for none).
cases='BAD|/x|
PAGES|/s|PGDN
PAUSE|/p|PAUSE
FIND|/s|FIND
COPY||COPY'

# The batch file: each run's standard output to NAME.OUT and its exit code
# (1 or 0) to NAME.EL; the first and last lines show that DOSBox ran it all.
{
  printf 'ECHO started > STARTED.TXT\r\n'
  echo "$cases" | while IFS='|' read -r name tail keys; do
    input=""
    [ -n "$keys" ] && input="< $keys.KEY"
    printf 'DOC01.EXE %s %s > %s.OUT\r\n' "$tail" "$input" "$name"
    printf 'IF ERRORLEVEL 1 GOTO E%s\r\nECHO 0 > %s.EL\r\nGOTO N%s\r\n' "$name" "$name" "$name"
    printf ':E%s\r\nECHO 1 > %s.EL\r\n:N%s\r\n' "$name" "$name" "$name"
  done
  printf 'ECHO done > DONE.TXT\r\nexit\r\n'
} > "$work/c/RUN.BAT"

cat > "$work/dosbox.conf" << 'CONF'
[sdl]
output=surface
[cpu]
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
CONF

# A guard against a run that never ends; DOSBox finishes in about a second.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" timeout 120 \
  dosbox -conf "$work/dosbox.conf" -c "mount c $work/c" -c "c:" -c "RUN.BAT" \
  > "$work/dosbox.log" 2>&1
if [ ! -f "$work/c/STARTED.TXT" ]; then
  echo "FAIL: DOSBox did not start:"
  tail -5 "$work/dosbox.log"
  exit 1
fi
status=0
[ -f "$work/c/DONE.TXT" ] || fail "the DOSBox runs did not all finish"

# The same runs natively, in a directory of their own for the text copy.
echo "$cases" | while IFS='|' read -r name tail keys; do
  input=/dev/null
  [ -n "$keys" ] && input="$work/c/$keys.KEY"
  (cd "$work/native" && "$native" $tail < "$input" > "$name.OUT"; echo $? > "$name.EL")
done

echo "$cases" | while IFS='|' read -r name tail keys; do
  d=$work/c/$name.OUT
  n=$work/native/$name.OUT
  if [ ! -f "$d" ]; then
    echo "FAIL: $name: DOSBox wrote no $name.OUT"
    continue
  fi
  cmp "$n" "$d" > /dev/null 2>&1 || echo "FAIL: $name: standard output differs (native $(wc -c < "$n"), DOS $(wc -c < "$d") bytes)"
  dl=$(tr -dc 0-9 < "$work/c/$name.EL" 2> /dev/null)
  nl=$(cat "$work/native/$name.EL")
  [ "$dl" = "$nl" ] || echo "FAIL: $name: exit code native $nl, DOS ${dl:-none}"
done > "$work/failures"
[ -s "$work/failures" ] && { cat "$work/failures"; status=1; }

# The facts each run stands for, beyond the two builds agreeing.
[ "$(wc -c < "$work/c/BAD.OUT")" -eq 161 ] || fail "the bad argument wrote $(wc -c < "$work/c/BAD.OUT") bytes, not 161"
[ "$(tr -dc 0-9 < "$work/c/BAD.EL")" = 1 ] || fail "the bad argument did not end with exit code 1"
[ -s "$work/c/PAGES.OUT" ] || fail "/s wrote no pages"
if [ -f "$work/c/DOC01.TXT" ] && [ -f "$work/native/DOC01.TXT" ]; then
  cmp "$work/native/DOC01.TXT" "$work/c/DOC01.TXT" > /dev/null 2>&1 || fail "the text copies differ"
else
  fail "a text copy is missing (DOS: $(ls "$work/c"), native: $(ls "$work/native"))"
fi

[ $status -eq 0 ] && echo "DOC01.EXE under DOSBox matches the native DOC01"
exit $status
