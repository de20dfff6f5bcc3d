#!/bin/sh
# The native viewer's standard streams: with no terminal at all the screen is
# kept off-screen and the keys come byte for byte from standard input; a
# redirected standard output collects the pages while the screen stays on
# the terminal; a redirected standard input drives a run shown on the
# terminal; at the end of the input ESC ends the run. Redirected, the
# endings are the viewer's bytes exactly; on a terminal the shell's prompt
# comes on a fresh line after them, and a write error is followed by its
# cause on standard error.
# Arguments: BUILD_DIR SOURCE_DIR.
set -u
. "$(cd "$2" && pwd)/tests/tmux_harness.sh"
begin_terminal_test "$1" "$2"
command -v setsid > /dev/null || { echo "FAIL: setsid is missing: sudo apt-get install -y util-linux"; exit 1; }
cd "$work"

# The lines FIRST to LAST (1-based) as /s writes them: tabs as 8 blanks, CR LF.
stdout_lines() { sed -n "$1,$2p" "$text" | sed 's/\t/        /g; s/$/\r/'; }

# ---- No terminal ----------------------------------------------------------------------
printf '\000Q\033' | setsid -w "$doc" /s > out 2> err
rc=$?
[ $rc = 0 ] || fail "no terminal, /s: exit code $rc ($(cat err))"
stdout_lines 1 48 > expected
cmp -s expected out || fail "no terminal, /s: standard output is not the first two pages"
[ -s err ] && fail "no terminal, /s: something on standard error: $(cat err)"

setsid -w "$doc" /x < /dev/null > out 2> err
rc=$?
[ $rc = 1 ] || fail "no terminal, bad argument: exit code $rc"
grep -q 'Unknown Parameter\.$' out || fail "no terminal, bad argument: no 'Unknown Parameter.'"
head -c 2 out | od -An -c | grep -q '\\r  *\\n' || fail "no terminal, bad argument: the banner does not begin with CR LF"

# The endings that have no line end of their own keep it so when redirected.
# ending NAME FILE EXPECTED-SIZE LAST-BYTES: FILE's size and its last bytes.
ending() {
  [ "$(wc -c < "$2")" = "$3" ] && [ "$(tail -c ${#4} "$2")" = "$4" ] ||
    fail "$1: standard output is not the viewer's $3 bytes ending in '$4'"
}
ending "no terminal, bad argument" out 161 'Unknown Parameter.'
printf n | setsid -w "$doc" /h > out 2> err
ending "no terminal, /h answered n" out 22 'Printer ready? <y/n>: '

# Input that ends inside the find prompt: the first ESC cancels the prompt
# (the search for what was typed runs), a later one ends the run.
printf 'flord' | setsid -w "$doc" /s > out 2> err
rc=$?
[ $rc = 0 ] || fail "input ending in the find prompt: exit code $rc ($(cat err))"
grep -a -q 'Find: *lord' out || fail "input ending in the find prompt: no echo of the pattern"

# No input at all: ESC ends the run at the first key.
setsid -w "$doc" /s < /dev/null > out 2> err
rc=$?
[ $rc = 0 ] || fail "empty input: exit code $rc ($(cat err))"
stdout_lines 1 24 > expected
cmp -s expected out || fail "empty input: standard output is not the first page"

# ---- A terminal with redirected streams -------------------------------------------------
start_shell 80 25

run_viewer "$doc /s > pages.txt"
wait_row 24 "$status_text" || fail "/s > file: no status line on the terminal: '$(screen_row 24)'"
keys NPage
n=0
while [ "$(wc -c < pages.txt)" -lt "$(stdout_lines 1 48 | wc -c)" ]; do
  n=$((n + 1))
  [ $n -ge 50 ] && break
  sleep 0.1
done
keys Escape
wait_ended || fail "/s > file: ESC did not end the run"
stdout_lines 1 48 > expected
cmp -s expected pages.txt || fail "/s > file: pages.txt is not the first two pages"
check_terminal_restored "/s > file"

# On the terminal the prompt comes on the line after the last words of the run.
prompt_after() { [ "$(screen | grep -A1 -- "$1" | sed -n 2p)" = '$' ]; }
run_viewer "$doc /x"
wait_ended || fail "bad argument: the run did not end"
wait_for '^Unknown Parameter\.$' || fail "bad argument: 'Unknown Parameter.' does not end its line"
wait_until prompt_after '^Unknown Parameter\.$' ||
  fail "bad argument: the prompt is not on the next line"
run_viewer "$doc /h"
wait_for '^Printer ready? <y/n>:' || fail "/h: no question"
keys n
wait_ended || fail "/h answered n: the run did not end"
wait_until prompt_after '^Printer ready? <y/n>:$' ||
  fail "/h answered n: the prompt is not on the line after the question"
check_terminal_restored "/h answered n"
run_viewer "$doc /x > out"
wait_ended || fail "bad argument > file: the run did not end"
ending "bad argument > file" out 161 'Unknown Parameter.'
run_viewer "printf n | $doc /h > out"
wait_ended || fail "/h answered n > file: the run did not end"
ending "/h answered n > file" out 22 'Printer ready? <y/n>: '

# A text copy that cannot be written: the write error, then its cause.
mkdir DOC01.TXT
run_viewer "$doc"
wait_row 24 "$status_text" || fail "copy refused: no status line"
keys M-f
wait_for 'Do you wish to continue?' || fail "copy refused: Alt-F asked no question"
keys y
wait_ended || fail "copy refused: the run did not end"
[ "$(cat rc)" = 1 ] || fail "copy refused: exit code $(cat rc)"
wait_for '^DOS Write Error\.$' || fail "copy refused: no 'DOS Write Error.' on the terminal"
wait_for '^DOC01: DOC01.TXT: Is a directory$' || fail "copy refused: the cause is not on the terminal"
check_terminal_restored "copy refused"
rmdir DOC01.TXT

run_viewer "printf '\\000Q\\000Q\\033' | $doc"
wait_ended || fail "keys from a pipe: the run did not end"
[ "$(cat rc)" = 0 ] || fail "keys from a pipe: exit code $(cat rc)"
check_terminal_restored "keys from a pipe"

exit $status
