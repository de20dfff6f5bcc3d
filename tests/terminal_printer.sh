#!/bin/sh
# Printing from the native viewer, with a stand-in `lp` on PATH that records
# what it is sent. With no terminal: every way a spooler can lose a /h
# printout is reported on standard error with exit code 1. In a real terminal
# (tmux): Alt-H then y sends the lines with their tabs expanded, /h sends them
# as stored with two form feeds and never takes over the screen; each Alt-H
# printout is a job of its own that goes to the spooler while the user reads
# on; without a spooler, or with one that fails, the run reports the failure
# after the screen and ends with exit code 1.
# Arguments: BUILD_DIR SOURCE_DIR.
set -u
. "$(cd "$2" && pwd)/tests/tmux_harness.sh"
begin_terminal_test "$1" "$2"
first_row=$(page_of "$text" 0 | head -1)

# stand_in_lp BODY: the `lp` found first on the pane's PATH.
stand_in_lp() {
  mkdir -p "$work/bin"
  printf '#!/bin/sh\n%s\n' "$1" > "$work/bin/lp"
  chmod +x "$work/bin/lp"
}

{ sed 's/$/\r/' "$text"; printf '\f\f'; } > "$work/as_stored"
sed 's/\t/        /g; s/$/\r/' "$text" > "$work/expanded"
stored=$(wc -c < "$work/as_stored")
lost='; the printout may be lost'

# ---- /h, y with no terminal: what each spooler makes of the printout ----------------------
# printout_by LP-BODY EXIT-CODE STANDARD-ERROR: the body "none" leaves no lp on PATH.
printout_by() {
  rm -f "$work/printed"
  if [ "$1" = none ]; then
    mkdir -p "$work/empty"
    (cd "$work" && printf y | setsid -w env PATH="$work/empty" "$doc" /h > out 2> err)
  else
    stand_in_lp "$1"
    (cd "$work" && printf y | setsid -w env PATH="$work/bin:$PATH" "$doc" /h > out 2> err)
  fi
  rc=$?
  [ "$rc" = "$2" ] || fail "/h, lp '$1': exit code $rc"
  [ "$(cat "$work/err")" = "$3" ] || fail "/h, lp '$1': standard error is '$(cat "$work/err")'"
}
printout_by "cat > '$work/printed'; echo request id is 3" 0 "request id is 3"
cmp -s "$work/as_stored" "$work/printed" || fail "/h: the spooler did not get the printout whole"
printout_by "exit 0" 1 \
  "DOC01: lp: took none of the printout's $stored bytes; nothing was printed"
printout_by "head -c 100 > /dev/null" 1 \
  "DOC01: lp: took only 100 of the printout's $stored bytes; the rest is lost"
printout_by "echo 'lp: no default destination' >&2; exit 3" 1 "lp: no default destination
DOC01: lp: ended with status 3$lost"
printout_by 'cat > /dev/null; kill -9 $$' 1 "DOC01: lp: ended by signal 9 (Killed)$lost"
printout_by none 1 \
  "DOC01: printing needs the lp command (as CUPS provides it); none found on PATH"
grep -q '^Printer ready? <y/n>: DOS Write Error\.' "$work/out" ||
  fail "/h, no lp: no 'DOS Write Error.' behind the question"

start_shell 80 25

# ---- Alt-H, y ---------------------------------------------------------------------------
stand_in_lp "cat > '$work/printed'; echo request id is stand-in-1"
run_viewer "$doc"
wait_row 24 "$status_text" || { fail "no status line: '$(screen_row 24)'"; exit 1; }
keys M-h
wait_for 'Printer ready? <y/n>:' || fail "Alt-H asked no question"
keys y
wait_row 0 "$first_row" || fail "Alt-H: the page is not on show again after printing"
keys Escape
wait_ended || fail "Alt-H: ESC did not end the run"
[ "$(cat "$work/rc")" = 0 ] || fail "Alt-H: exit code $(cat "$work/rc")"
sed 's/\t/        /g; s/$/\r/' "$text" > "$work/expected"
cmp -s "$work/expected" "$work/printed" || fail "Alt-H: the spooler did not get the lines, tabs expanded"
wait_for 'request id is stand-in-1' || fail "Alt-H: what the spooler said is not shown after the run"
check_terminal_restored "Alt-H"

screen_given_back() { [ "$(pane '#{alternate_on}')" = 0 ]; }

# ---- A spooler that stalls: the viewer reads on, the end of the run waits for it ------------
# WIDE's printout, its tabs expanded, is more than a pipe holds (79 KB). The
# stand-in notes that it has the job, then waits for the file go (30 s at most).
i=0
while [ $i -lt 1000 ]; do
  printf '\t\t\t\t\t\t\t\t\tl %d\n' $i
  i=$((i + 1))
done > "$work/wide.txt"
mkdir -p "$work/wide" && "$build/bin/docpack" "$work/wide.txt" WIDE -o "$work/wide" > /dev/null || fail "WIDE cannot be packed"
sed 's/\t/        /g; s/$/\r/' "$work/wide.txt" > "$work/wide_expanded"
stand_in_lp "touch '$work/started'; i=0; until [ -e '$work/go' ]; do i=\$((i + 1));
  [ \$i -gt 300 ] && exit 5; sleep 0.1; done; cat > '$work/printed'"
rm -f "$work/printed"
run_viewer "$work/wide/WIDE"
wait_row 24 "$status_text" || fail "stalled spooler: no status line"
keys M-h
wait_for 'Printer ready? <y/n>:' || fail "stalled spooler: Alt-H asked no question"
keys y
wait_row 0 "$(page_of "$work/wide.txt" 0 | head -1)" ||
  fail "stalled spooler: the page is not on show again after printing"
wait_until test -e "$work/started" ||
  fail "stalled spooler: the printout did not go to the spooler while the viewer read on"
keys NPage
wait_row 0 "$(page_of "$work/wide.txt" 24 | head -1)" ||
  fail "stalled spooler: PgDn was not answered while the spooler had the job"
keys Escape
wait_until screen_given_back || fail "stalled spooler: the screen was not given back"
[ -s "$work/rc" ] && fail "stalled spooler: the run ended before its spooler"
touch "$work/go"
wait_ended || fail "stalled spooler: the run did not end with its spooler"
[ "$(cat "$work/rc")" = 0 ] || fail "stalled spooler: exit code $(cat "$work/rc")"
cmp -s "$work/wide_expanded" "$work/printed" || fail "stalled spooler: the printout is not whole"
check_terminal_restored "stalled spooler"

# ---- Two Alt-H printouts are two jobs -------------------------------------------------------
stand_in_lp "cat > '$work/job.'\$\$"
run_viewer "$doc"
wait_row 24 "$status_text" || fail "two printouts: no status line"
for i in 1 2; do
  keys M-h
  wait_for 'Printer ready? <y/n>:' || fail "two printouts: Alt-H $i asked no question"
  keys y
  wait_row 0 "$first_row" || fail "two printouts: the page is not on show again after printout $i"
done
keys Escape
wait_ended || fail "two printouts: ESC did not end the run"
[ "$(cat "$work/rc")" = 0 ] || fail "two printouts: exit code $(cat "$work/rc")"
jobs=0
for job in "$work"/job.*; do
  [ -f "$job" ] || continue
  jobs=$((jobs + 1))
  cmp -s "$work/expanded" "$job" || fail "two printouts: a job is not the whole printout"
done
[ $jobs = 2 ] || fail "two printouts: the spooler got $jobs jobs"

# ---- A spooler that takes nothing: reported after the screen ------------------------------
stand_in_lp "exit 0"
run_viewer "$doc"
wait_row 24 "$status_text" || fail "spooler taking nothing: no status line"
keys M-h
wait_for 'Printer ready? <y/n>:' || fail "spooler taking nothing: Alt-H asked no question"
keys y
wait_row 0 "$first_row" || fail "spooler taking nothing: the page is not on show again"
keys Escape
wait_ended || fail "spooler taking nothing: ESC did not end the run"
[ "$(cat "$work/rc")" = 1 ] || fail "spooler taking nothing: exit code $(cat "$work/rc")"
wait_for "^DOC01: lp: took none of the printout's [0-9]* bytes; nothing was printed$" ||
  fail "spooler taking nothing: no line on what became of the printout"
check_terminal_restored "spooler taking nothing"

# ---- /h, y --------------------------------------------------------------------------------
stand_in_lp "cat > '$work/printed'"
rm -f "$work/printed"
run_viewer "$doc /h"
wait_for '^Printer ready? <y/n>:' || fail "/h: no question on the terminal"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "/h: the screen was taken over"
keys y
wait_ended || fail "/h: the run did not end after the answer"
[ "$(cat "$work/rc")" = 0 ] || fail "/h: exit code $(cat "$work/rc")"
{ sed 's/$/\r/' "$text"; printf '\f\f'; } > "$work/expected"
cmp -s "$work/expected" "$work/printed" || fail "/h: the spooler did not get the lines as stored and two form feeds"
wait_for '^Printer ready? <y/n>:' || fail "/h: the question is gone from the terminal"
check_terminal_restored "/h"

# ---- No spooler on PATH ------------------------------------------------------------------
mkdir -p "$work/empty"
run_viewer "PATH='$work/empty' $doc"
wait_row 24 "$status_text" || fail "no spooler: no status line"
keys M-h
wait_for 'Printer ready? <y/n>:' || fail "no spooler: Alt-H asked no question"
keys y
wait_ended || fail "no spooler: the run did not end on the failed write"
[ "$(cat "$work/rc")" = 1 ] || fail "no spooler: exit code $(cat "$work/rc")"
wait_for '^DOS Write Error\.' || fail "no spooler: 'DOS Write Error.' is not on the terminal after the run"
wait_for '^DOC01: printing needs the lp command (as CUPS provides it); none found on PATH$' ||
  fail "no spooler: the terminal does not say that printing needs lp"
check_terminal_restored "no spooler"

# ---- A spooler that fails ------------------------------------------------------------------
stand_in_lp "echo 'lp: no default destination' >&2; exit 1"
run_viewer "$doc"
wait_row 24 "$status_text" || fail "failing spooler: no status line"
keys M-h
wait_for 'Printer ready? <y/n>:' || fail "failing spooler: Alt-H asked no question"
keys y
# The printout is spooled whole whatever the spooler does: the page comes
# back, and the failure is told when ESC has ended the run.
wait_row 0 "$first_row" || fail "failing spooler: the page is not on show again after printing"
[ -s "$work/rc" ] && fail "failing spooler: the run ended at the printout"
keys Escape
wait_ended || fail "failing spooler: the run did not end"
[ "$(cat "$work/rc")" = 1 ] || fail "failing spooler: exit code $(cat "$work/rc")"
wait_for 'lp: no default destination' || fail "failing spooler: what it said is not shown"
wait_for 'ended with status 1' || fail "failing spooler: its status is not shown"
check_terminal_restored "failing spooler"

exit $status
