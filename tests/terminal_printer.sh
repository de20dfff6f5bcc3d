#!/bin/sh
# Printing from the native viewer in a real terminal (tmux), with a stand-in
# `lp` on PATH that records what it is sent: Alt-H then y sends the lines with
# their tabs expanded, /h sends them as stored with two form feeds and never
# takes over the screen; without a spooler, or with one that fails, the run
# reports the failure and ends with exit code 1.
# Arguments: BUILD_DIR SOURCE_DIR.
set -u
. "$(cd "$2" && pwd)/frontend/tmux_harness.sh"
begin_terminal_test "$1" "$2"
first_row=$(page_of "$text" 0 | head -1)

# stand_in_lp BODY: the `lp` found first on the pane's PATH.
stand_in_lp() {
  mkdir -p "$work/bin"
  printf '#!/bin/sh\n%s\n' "$1" > "$work/bin/lp"
  chmod +x "$work/bin/lp"
}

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

# ---- /h, y --------------------------------------------------------------------------------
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
check_terminal_restored "no spooler"

# ---- A spooler that fails ------------------------------------------------------------------
stand_in_lp "echo 'lp: no default destination' >&2; exit 1"
run_viewer "$doc"
wait_row 24 "$status_text" || fail "failing spooler: no status line"
keys M-h
wait_for 'Printer ready? <y/n>:' || fail "failing spooler: Alt-H asked no question"
keys y
# The write fails when the spooler has gone before it, and the run ends;
# otherwise the pipe takes it, the page comes back, and ESC ends the run.
n=0
until [ -s "$work/rc" ] || [ "$(screen_row 0)" = "$first_row" ]; do
  n=$((n + 1))
  [ $n -ge "$WAIT_LIMIT" ] && break
  sleep 0.1
done
[ -s "$work/rc" ] || keys Escape
wait_ended || fail "failing spooler: the run did not end"
[ "$(cat "$work/rc")" = 1 ] || fail "failing spooler: exit code $(cat "$work/rc")"
wait_for 'lp: no default destination' || fail "failing spooler: what it said is not shown"
wait_for 'ended with status 1' || fail "failing spooler: its status is not shown"
check_terminal_restored "failing spooler"

exit $status
