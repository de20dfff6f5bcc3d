#!/bin/sh
# DOC01 in a real terminal (tmux): the first page and the status line as the
# viewer draws them, colours or their stand-ins, PgDn, the end with ESC and
# the terminal given back; a bad argument printed like any command's output;
# a terminal too small for the screen.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77 (skipped) where tmux is missing.
set -u
. "$(cd "$2" && pwd)/tests/tmux_harness.sh"
begin_terminal_test "$1" "$2"

first_row_of() { page_of "$text" "$1" | head -1; }

# check_page FIRST_LINE WHAT: rows 0-23 show the page from that line.
check_page() {
  page_of "$text" "$1" > "$work/expected"
  screen | head -24 | sed 's/ *$//' > "$work/shown"
  cmp -s "$work/expected" "$work/shown" || {
    fail "$2: rows 0-23 are not the page from line $1"
    diff "$work/expected" "$work/shown" | head -10
  }
}

start_shell 80 25

# ---- The first page, PgDn, ESC -------------------------------------------------
run_viewer "$doc"
wait_row 24 "$status_text" || fail "status line: '$(screen_row 24)'"
[ "$(pane '#{alternate_on}')" = 1 ] || fail "the viewer is not in the alternate screen"
[ "$(pane '#{cursor_flag}')" = 0 ] || fail "the cursor shows while a page is on show"
check_page 0 "first page"
t capture-pane -p -e -t main | sed -n 25p | grep -q "$(printf '\033')\[93m$(printf '\033')\[41m" ||
  fail "the status line is not bright yellow on red (attribute 0x4E)"
t capture-pane -p -e -t main | sed -n 1p | grep -q "$(printf '\033')\[97m$(printf '\033')\[44m" ||
  fail "the page is not bright white on blue (attribute 0x1F)"

keys NPage
wait_row 0 "$(page_of "$text" 24 | head -1)" || fail "PgDn did not bring the second page"
check_page 24 "after PgDn"

keys Escape
wait_ended || fail "ESC did not end the run"
[ "$(cat "$work/rc" 2> /dev/null)" = 0 ] || fail "ESC: exit code $(cat "$work/rc" 2> /dev/null)"
wait_for '^\$' || fail "ESC: no shell prompt after the run"
check_terminal_restored "ESC"

# ---- Monochrome and ASCII stand-ins ----------------------------------------------
run_viewer "NO_COLOR=1 LC_ALL=C $doc"
wait_row 24 " ESC:Exit   F1:Help   F/R:Find/Repeat   #:Page   Home   End   PgUp  ^v  PgDn" ||
  fail "ASCII stand-ins: status line '$(screen_row 24)'"
t capture-pane -p -e -t main | sed -n 25p > "$work/mono"
grep -q "$(printf '\033')\[1m" "$work/mono" || fail "monochrome: the status line is not bold"
grep -q "$(printf '\033')\[[349]" "$work/mono" && fail "monochrome: the status line has colours"
check_page 0 "monochrome first page"
keys Escape
wait_ended || fail "monochrome: ESC did not end the run"
check_terminal_restored "monochrome"

# ---- A terminal of 8 colours: bold for a bright foreground ---------------------------
run_viewer "TERM=screen $doc"
wait_row 24 "$status_text" || fail "8 colours: status line '$(screen_row 24)'"
t capture-pane -p -e -t main > "$work/eight"
sed -n 1p "$work/eight" | grep -q "$(printf '\033')\[1m$(printf '\033')\[37m$(printf '\033')\[44m" ||
  fail "8 colours: the page is not bold white on blue"
sed -n 25p "$work/eight" | grep -q "$(printf '\033')\[33m$(printf '\033')\[41m" ||
  fail "8 colours: the status line is not yellow on red"
grep -q "$(printf '\033')\[9[0-7]m" "$work/eight" && fail "8 colours: bright colours are used"
keys Escape
wait_ended || fail "8 colours: ESC did not end the run"
check_terminal_restored "8 colours"

# ---- A terminal too small, then large enough again ---------------------------------
run_viewer "$doc"
wait_row 24 "$status_text" || fail "second run: status line '$(screen_row 24)'"
t resize-window -t main -x 70 -y 20
wait_for 'the viewer needs 80 x 25' || fail "a 70 x 20 terminal shows no message"
t resize-window -t main -x 90 -y 30
wait_row 24 "$status_text" || fail "after resizing back: status line '$(screen_row 24)'"
check_page 0 "after resizing back"
keys Escape
wait_ended || fail "resized: ESC did not end the run"
check_terminal_restored "resized"
t resize-window -t main -x 80 -y 25

# ---- Rows moved on the terminal -----------------------------------------------------
# Down and Up move the text rows on the terminal (lines deleted and inserted)
# and draw the one new row; the status line and the border below stay. On a
# terminal that erases in the background colour and on one that does not.
t resize-window -t main -x 90 -y 30
for term in tmux-256color xterm-256color; do
  run_viewer "TERM=$term $doc"
  wait_row 24 "$status_text" || fail "$term: status line '$(screen_row 24)'"
  keys Down Down Down
  wait_row 0 "$(first_row_of 3)" || fail "$term: three Downs did not bring line 3 to the top"
  check_page 3 "$term: after three Downs"
  keys Up
  wait_row 0 "$(first_row_of 2)" || fail "$term: Up did not bring line 2 to the top"
  check_page 2 "$term: after Up"
  keys NPage Down Up Up
  wait_row 0 "$(first_row_of 25)" || fail "$term: PgDn, Down, Up, Up did not bring line 25 to the top"
  check_page 25 "$term: after PgDn, Down, Up, Up"
  [ "$(screen_row 24)" = "$status_text" ] || fail "$term: the status line moved: '$(screen_row 24)'"
  t capture-pane -p -e -t main | head -25 > "$work/moved"
  grep -q "$(printf '\033')\[49m" "$work/moved" && fail "$term: a cell of the screen is in the terminal's own background"
  [ -z "$(screen | sed -n '26,30p' | tr -d ' ')" ] || fail "$term: the rows below the screen are not blank"
  screen | head -25 | cut -c81- | grep -q '[^ ]' && fail "$term: the columns right of the screen are not blank"
  keys Escape
  wait_ended || fail "$term: ESC did not end the run"
  check_terminal_restored "$term: rows moved"
done
t resize-window -t main -x 80 -y 25

# ---- A bad argument ----------------------------------------------------------------
run_viewer "$doc /x"
wait_ended || fail "a bad argument did not end the run"
[ "$(cat "$work/rc" 2> /dev/null)" = 1 ] || fail "bad argument: exit code $(cat "$work/rc")"
wait_for 'Unknown Parameter\.' || fail "bad argument: no 'Unknown Parameter.' on the terminal"
wait_for '^Com File generated' || fail "bad argument: no usage banner on the terminal"
check_terminal_restored "bad argument"

exit $status
