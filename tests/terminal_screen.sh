#!/bin/sh
# DOC01 in a real terminal (tmux): the first page and the status line as the
# viewer draws them, colours or their stand-ins, PgDn, the end with ESC and
# the terminal given back; a bad argument printed like any command's output;
# a terminal too small for the screen; a terminal of 24 rows, with every
# prompt and question in sight; a terminal that cannot show the screen.
# Arguments: BUILD_DIR SOURCE_DIR.
set -u
. "$(cd "$2" && pwd)/tests/tmux_harness.sh"
begin_terminal_test "$1" "$2"

first_row_of() { page_of "$text" "$1" | head -1; }

# check_page FIRST_LINE WHAT: rows 0-23 show the page from that line (once
# the terminal has taken the whole update).
page_shown() {
  screen | head -24 | sed 's/ *$//' > "$work/shown"
  cmp -s "$work/expected" "$work/shown"
}
check_page() {
  page_of "$text" "$1" > "$work/expected"
  wait_until page_shown || {
    fail "$2: rows 0-23 are not the page from line $1"
    diff "$work/expected" "$work/shown" | head -10
  }
}

# escape_ends WHAT: ESC ends the run with exit code 0 and the terminal given back.
escape_ends() {
  keys Escape
  wait_ended || fail "$1: ESC did not end the run"
  [ "$(cat "$work/rc" 2> /dev/null)" = 0 ] || fail "$1: exit code $(cat "$work/rc" 2> /dev/null)"
  check_terminal_restored "$1"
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
wait_for 'the viewer needs 80 x 24' || fail "a 70 x 20 terminal shows no message"
t resize-window -t main -x 90 -y 30
wait_row 24 "$status_text" || fail "after resizing back: status line '$(screen_row 24)'"
check_page 0 "after resizing back"
t resize-window -t main -x 80 -y 23
wait_row 0 'This terminal is 80 x 23; the viewer needs 80 x 24.' ||
  fail "an 80 x 23 terminal: row 0 '$(screen_row 0)'"
t resize-window -t main -x 80 -y 24
wait_row 0 "$(page_of "$text" 0 | head -1)" || fail "resized to 80 x 24: row 0 '$(screen_row 0)'"
check_page 0 "resized to 80 x 24"
keys Escape
wait_ended || fail "resized: ESC did not end the run"
check_terminal_restored "resized"
t resize-window -t main -x 80 -y 25

# ---- A terminal of 24 rows -------------------------------------------------------------
# Rows 0-23 while the cursor is hidden; rows 1-24 while a prompt is typed on row 24.
# row_holds ROW TEXT: row ROW reads TEXT between blanks.
row_holds() { [ "$(screen_row "$1" | sed 's/^ *//; s/ *$//')" = "$2" ]; }
t resize-window -t main -x 80 -y 24
run_viewer "$doc"
wait_row 0 "$(page_of "$text" 0 | head -1)" || fail "24 rows: row 0 '$(screen_row 0)'"
check_page 0 "24 rows: first page"
for key_top in NPage:24 End:425 Home:0; do
  keys "${key_top%:*}"
  wait_row 0 "$(page_of "$text" "${key_top#*:}" | head -1)" ||
    fail "24 rows: ${key_top%:*} did not bring the page from line ${key_top#*:}"
  check_page "${key_top#*:}" "24 rows: after ${key_top%:*}"
done

keys f
wait_row 23 " ESC:Exit   F1:Help   F/R:Find/Rep Find:                End   PgUp  ↑↓  PgDn" ||
  fail "24 rows: the find prompt is not on the last row: '$(screen_row 23)'"
[ "$(pane '#{cursor_flag} #{cursor_x},#{cursor_y}')" = "1 40,23" ] ||
  fail "24 rows: the cursor is not shown at the find prompt's column 40"
page_of "$text" 0 | sed 1d > "$work/expected"
lines_1_to_23() { screen | head -23 | sed 's/ *$//' | cmp -s "$work/expected" -; }
wait_until lines_1_to_23 || fail "24 rows: the find prompt does not show rows 1-24"
t send-keys -t main -l sodom
wait_for ' Find:sodom  ' || fail "24 rows: the find pattern is not echoed"
keys Enter
first=$(($(grep -a -n -i sodom "$text" | head -1 | cut -d: -f1) - 1))
wait_row 0 "$(page_of "$text" $((first / 24 * 24)) | head -1)" ||
  fail "24 rows: the match's page is not on show after the find"
check_page $((first / 24 * 24)) "24 rows: after the find"
[ "$(pane '#{cursor_flag}')" = 0 ] || fail "24 rows: the cursor still shows after the find"

keys 7
wait_for ' Page:  ' || fail "24 rows: the page prompt is not in sight"
[ "$(pane '#{cursor_flag} #{cursor_x},#{cursor_y}')" = "1 51,23" ] ||
  fail "24 rows: the cursor is not shown at the page prompt's column 51"
keys 5 Enter
wait_row 0 "$(page_of "$text" 96 | head -1)" || fail "24 rows: page 5 is not on show"

keys F1
wait_for '^┌─* ESC: Return ─*┐' || fail "24 rows: the help box is not in sight"
screen_row 0 | grep -q '^┌─* ESC: Return ─*┐' || fail "24 rows: the help box is not on row 0"
help_bottom_shown() { screen_row 15 | grep -q '^└─*┘'; }
wait_until help_bottom_shown || fail "24 rows: the help box's last row is not in sight"
keys Escape
wait_gone 'ESC: Return' || fail "24 rows: the help box stayed after ESC"

keys M-f
wait_until row_holds 10 'This will "Clone" a Text Copy of the file.  Do you wish to continue?' ||
  fail "24 rows: the copy question is not on row 10: '$(screen_row 10)'"
keys n
wait_row 0 "$(page_of "$text" 96 | head -1)" || fail "24 rows: the page is not back after the copy question"
keys M-h
wait_until row_holds 10 'Printer ready? <y/n>:' ||
  fail "24 rows: the printer question is not on row 10: '$(screen_row 10)'"
keys n
wait_row 0 "$(page_of "$text" 96 | head -1)" || fail "24 rows: the page is not back after the printer question"
check_page 96 "24 rows: after the questions"
escape_ends "24 rows"
[ -e "$work/DOC01.TXT" ] && fail "24 rows: n at the copy question wrote a copy"
t resize-window -t main -x 80 -y 25

# ---- A terminal that cannot show the screen ------------------------------------------
# Without /s the run is refused; with /s it pages through standard output and
# reads the keys from the terminal, one at a time, without echo.
run_viewer "TERM=dumb $doc"
wait_ended || fail "TERM=dumb: the run did not end"
[ "$(cat "$work/rc" 2> /dev/null)" = 1 ] || fail "TERM=dumb: exit code $(cat "$work/rc")"
wait_for 'DOC01: cannot show the screen on this terminal (TERM=dumb)' ||
  fail "TERM=dumb: no message on the terminal"

run_viewer "stty -g > modes.before; TERM=dumb $doc /s; r=\$?; stty -g > modes.after; (exit \$r)"
wait_for "$(sed -n 7p "$text" | sed 's/\t/        /g')" || fail "TERM=dumb /s: the first page is not on the terminal"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "TERM=dumb /s: the alternate screen is on"
keys NPage
wait_row 0 "$(page_of "$text" 24 | head -1)" || fail "TERM=dumb /s: PgDn did not send the second page"
keys f
wait_for '^ Find:' || fail "TERM=dumb /s: the find prompt is not on the terminal"
t send-keys -t main -l xy
wait_for '^ Find: *xy$' || fail "TERM=dumb /s: the find pattern is not echoed once"
keys Escape  # the pattern's end: the find runs
escape_ends "TERM=dumb /s"
cmp -s "$work/modes.before" "$work/modes.after" || fail "TERM=dumb /s: the terminal's modes are not restored"

run_viewer "env -u TERM $doc /s"
wait_for "$(sed -n 7p "$text" | sed 's/\t/        /g')" || fail "no TERM, /s: the first page is not on the terminal"
escape_ends "no TERM, /s"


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
