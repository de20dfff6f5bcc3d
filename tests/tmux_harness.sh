# Shared by the terminal tests (tests/terminal_*.sh): a private tmux server
# whose one pane runs a plain shell on a terminal of a chosen size, and the
# means to type into it and read it back. Source it, then call
# begin_terminal_test with the test's arguments.
# Waits poll the pane until what they look for shows; they give up after
# WAIT_LIMIT tenths of a second so a broken run fails instead of hanging.

WAIT_LIMIT=${WAIT_LIMIT:-300}
status=0
work=$(mktemp -d "${TMPDIR:-/tmp}/terminal_test.XXXXXX")
socket="terminal_test_$$"

t() { tmux -L "$socket" -f /dev/null "$@"; }

fail() {
  echo "FAIL: $*"
  status=1
}

finish() {
  t kill-server 2> /dev/null
  rm -rf "$work"
}
trap finish EXIT

need_tmux() {
  command -v tmux > /dev/null || { echo "FAIL: tmux is missing: sudo apt-get install -y tmux"; exit 1; }
}

# begin_terminal_test BUILD_DIR SOURCE_DIR: fails without tmux; sets build
# and source to the absolute directories, doc and text to DOC01 and its text,
# and status_text to the status line; fails when DOC01 or its text has not
# been built.
begin_terminal_test() {
  need_tmux
  build=$(cd "$1" && pwd)
  source=$(cd "$2" && pwd)
  doc=$build/bin/DOC01
  text=$build/docs/DOC01.txt
  for f in "$doc" "$text"; do
    [ -f "$f" ] || { echo "FAIL: $f is missing: build the shipped set first (make)"; exit 1; }
  done
  status_text=' ESC:Exit   F1:Help   F/R:Find/Repeat   #:Page   Home   End   PgUp  ↑↓  PgDn'
}

# start_shell COLUMNS ROWS: the pane, with a shell in $work and a UTF-8 locale.
start_shell() {
  t new-session -d -x "$1" -y "$2" -s main \
    "cd '$work' && env PS1='$ ' LC_ALL=C.UTF-8 PATH='$work/bin:$PATH' sh" || exit 1
  t set -g status off
  wait_for '^\$' || { echo "FAIL: the shell did not start"; exit 1; }
}

# type_line TEXT: TEXT and Enter into the pane.
type_line() {
  t send-keys -t main -l "$1"
  t send-keys -t main Enter
}

# keys KEY...: tmux key names (NPage, F7, Escape, M-h ...) into the pane.
keys() { t send-keys -t main "$@"; }

screen() { t capture-pane -p -t main; }
screen_row() { screen | sed -n "$(($1 + 1))p"; }
pane() { t display -p -t main "$1"; }

# wait_until COMMAND...: until COMMAND succeeds, tried every tenth of a second.
wait_until() {
  n=0
  while ! "$@"; do
    n=$((n + 1))
    [ "$n" -ge "$WAIT_LIMIT" ] && return 1
    sleep 0.1
  done
  return 0
}

# wait_for REGEX: until a row of the pane matches.
row_matches() { screen | grep -q -- "$1"; }
wait_for() { wait_until row_matches "$1"; }

# wait_row ROW TEXT: until row ROW (from 0) reads TEXT exactly.
row_reads() { [ "$(screen_row "$1")" = "$2" ]; }
wait_row() { wait_until row_reads "$1" "$2"; }

# wait_gone TEXT: until no row of the pane holds TEXT (fixed string).
none_holds() { ! screen | grep -q -F -- "$1"; }
wait_gone() { wait_until none_holds "$1"; }

# run_viewer COMMAND: runs COMMAND in the pane and notes its exit code in
# the file rc; wait_ended waits for it.
run_viewer() {
  rm -f "$work/rc"
  type_line "clear; $1; echo \$? > rc"
}

wait_ended() { wait_until test -s "$work/rc"; }

# The terminal is as the shell left it: main screen, no mouse reporting.
check_terminal_restored() {
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "$1: the alternate screen is still on"
  [ "$(pane '#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}')" = 000 ] ||
    fail "$1: mouse reporting is still on"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "$1: the cursor is still hidden"
  [ "$(pane '#{keypad_cursor_flag}')" = 0 ] || fail "$1: the cursor keys are still in keypad mode"
}

# The first 24 lines of a document as the screen shows them: tabs as 8
# blanks, 0x00 as a blank, trailing blanks dropped as the pane drops them.
page_of() {
  sed -n "$(($2 + 1)),$(($2 + 24))p" "$1" | tr -d '\340\341\342' | tr '\000' ' ' |
    sed 's/\t/        /g; s/ *$//'
}
