#!/bin/sh
# DOC01 driven by a user in a real terminal (tmux): find, repeat, the page
# jump with its prompt and cursor, Home and End, the help box, the text copy
# to the current directory, and the mouse through the terminal's reports.
# Arguments: BUILD_DIR SOURCE_DIR.
set -u
. "$(cd "$2" && pwd)/tests/tmux_harness.sh"
begin_terminal_test "$1" "$2"
esc=$(printf '\033')

first_row_of() { page_of "$text" "$1" | head -1; }

# highlighted ROW WORD: the row shows WORD in the highlight (0x4E: bright yellow on red).
highlighted() {
  t capture-pane -p -e -t main | sed -n "$(($1 + 1))p" | grep -q "$esc\[93m$esc\[41m$2$esc"
}

# The 0-based line of the Nth line of the document holding WORD (any case).
line_holding() { echo $(($(grep -a -n -i "$1" "$text" | sed -n "${2}p" | cut -d: -f1) - 1)); }

start_shell 80 25
run_viewer "$doc"
wait_row 24 "$status_text" || { fail "no status line: '$(screen_row 24)'"; exit 1; }

# ---- Find and repeat ---------------------------------------------------------------
keys f
wait_for ' Find:  ' || fail "f opened no find prompt"
[ "$(pane '#{cursor_flag} #{cursor_x},#{cursor_y}')" = "1 40,24" ] ||
  fail "find prompt: the cursor is not shown at row 24, column 40"
t send-keys -t main -l sodom
wait_for ' Find:sodom  ' || fail "find prompt: the pattern is not echoed"
keys Enter
first=$(line_holding sodom 1)
top=$((first / 24 * 24))
wait_row 0 "$(first_row_of $top)" || fail "find: the page from line $top is not on show"
highlighted $((first - top)) Sodom || fail "find: the match on row $((first - top)) is not highlighted"
[ "$(pane '#{cursor_flag}')" = 0 ] || fail "find: the cursor still shows after the prompt"

keys r
second=$(line_holding sodom 2)
n=0
until highlighted $((second - top)) Sodom; do
  n=$((n + 1))
  [ $n -ge 50 ] && { fail "repeat: the next match (line $second) is not highlighted"; break; }
  sleep 0.1
done
highlighted $((first - top)) Sodom && fail "repeat: the first match is still highlighted"

# ---- The page jump ------------------------------------------------------------------
keys 7
wait_for ' Page:  ' || fail "a digit opened no page prompt"
[ "$(pane '#{cursor_flag} #{cursor_x},#{cursor_y}')" = "1 51,24" ] ||
  fail "page prompt: the cursor is not shown at row 24, column 51"
keys 5 Enter
wait_row 0 "$(first_row_of 96)" || fail "page 5: the page from line 96 is not on show"
wait_row 24 "$status_text" || fail "page 5: the status line is not back"

keys End
wait_row 0 "$(first_row_of 425)" || fail "End: the last 24 lines are not on show"
keys Home
wait_row 0 "$(first_row_of 0)" || fail "Home: the first page is not on show"

# ---- The help box -------------------------------------------------------------------
keys F1
wait_for '^┌─* ESC: Return ─*┐' || fail "F1 showed no help box"
keys Escape
wait_row 0 "$(first_row_of 0)" || fail "ESC in the help box did not bring the page back"
wait_gone 'ESC: Return' || fail "the help box stayed after ESC"

# ---- The text copy --------------------------------------------------------------------
keys M-f
wait_for 'Do you wish to continue?' || fail "Alt-F asked no question"
keys y
wait_row 0 "$(first_row_of 0)" || fail "after the copy the page is not on show again"
sed 's/\t/        /g; s/$/\r/' "$text" > "$work/expected.txt"
cmp -s "$work/expected.txt" "$work/DOC01.TXT" || fail "the text copy DOC01.TXT differs from the document"

# ---- The mouse ------------------------------------------------------------------------
# A click is PgDn; motion of a row is a line; the right button ends the run.
t send-keys -t main -l "$esc[<0;10;5M$esc[<0;10;5m"
wait_row 0 "$(first_row_of 24)" || fail "a left click did not page down"
t send-keys -t main -l "$esc[<35;10;5M$esc[<35;10;6M"
wait_row 0 "$(first_row_of 25)" || fail "a row of motion down did not scroll a line"
t send-keys -t main -l "$esc[<64;10;6M"
wait_row 0 "$(first_row_of 24)" || fail "a wheel notch up did not scroll a line back"
# A press and its release apart, as a hand makes them: released within a
# quarter of a second it is a click (PgDn); still down after that, a hold (Up).
t send-keys -t main -l "$esc[<0;10;6M"
sleep 0.1
t send-keys -t main -l "$esc[<0;10;6m"
wait_row 0 "$(first_row_of 48)" || fail "a click of 0.1 s did not page down"
t send-keys -t main -l "$esc[<0;10;6M"
sleep 0.6
wait_row 0 "$(first_row_of 47)" || fail "a press held for 0.6 s did not scroll up while held"
t send-keys -t main -l "$esc[<0;10;6m"
sleep 0.3
[ "$(screen_row 0)" = "$(first_row_of 47)" ] || fail "the release of a held press moved the page"
t send-keys -t main -H 1b 5b 4d 20 2a 26  # the older encoding: a press ...
sleep 0.1
t send-keys -t main -H 1b 5b 4d 23 2a 26  # ... and a release, telling no button
wait_row 0 "$(first_row_of 71)" || fail "a click of 0.1 s in the older encoding did not page down"
t send-keys -t main -l "$esc[<2;10;6M"
wait_ended || fail "the right button did not end the run"
[ "$(cat "$work/rc" 2> /dev/null)" = 0 ] || fail "right button: exit code $(cat "$work/rc")"
check_terminal_restored "right button"

exit $status
