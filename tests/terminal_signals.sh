#!/bin/sh
# The terminal given back on every end of a run shown in a real terminal
# (tmux): SIGTERM, SIGHUP and Ctrl-C end the run as those signals end any
# program, with the terminal's modes, screen and mouse as they were; Ctrl-Z
# gives the terminal back while stopped and fg takes it again.
# Arguments: BUILD_DIR SOURCE_DIR.
set -u
. "$(cd "$2" && pwd)/tests/tmux_harness.sh"
begin_terminal_test "$1" "$2"

start_shell 80 25
type_line "stty -g > modes.before"
# run_noted: the viewer with its process id in the file pid.
run_noted() {
  rm -f "$work/pid"
  run_viewer "sh -c 'echo \$\$ > pid; exec $doc'"
  wait_row 24 "$status_text" || fail "$1: no status line: '$(screen_row 24)'"
}

# ended_by CASE CODE: the run ended with CODE and the terminal is as before.
ended_by() {
  wait_ended || { fail "$1: the run did not end"; return; }
  [ "$(cat "$work/rc")" = "$2" ] || fail "$1: exit code $(cat "$work/rc"), not $2"
  check_terminal_restored "$1"
  rm -f "$work/modes.after"
  type_line "stty -g > modes.after"
  wait_until test -s "$work/modes.after"
  cmp -s "$work/modes.before" "$work/modes.after" || fail "$1: the terminal's modes changed"
}

for sig in TERM:15 HUP:1; do
  name=${sig%:*}
  run_noted "SIG$name"
  kill -"$name" "$(cat "$work/pid")"
  ended_by "SIG$name" $((128 + ${sig#*:}))
done

# A job that a key stops or interrupts takes its command line with it, so
# these runs are typed alone and their exit code is asked for afterwards.
run_alone() {
  rm -f "$work/rc"
  type_line "clear; $doc"
  wait_row 24 "$status_text" || fail "$1: no status line: '$(screen_row 24)'"
}
note_exit_code() {
  wait_for '^\$ *$' || { fail "$1: no shell prompt after the run"; screen; }
  type_line 'echo $? > rc'
}

run_alone "Ctrl-C"
keys C-c
note_exit_code "Ctrl-C"
ended_by "Ctrl-C" 130

run_alone "Ctrl-Z"
keys C-z
wait_for '[Ss]topped' || fail "Ctrl-Z did not stop the run"
check_terminal_restored "Ctrl-Z"
type_line "fg"
wait_row 24 "$status_text" || fail "fg: the screen did not come back: '$(screen_row 24)'"
[ "$(pane '#{alternate_on}')" = 1 ] || fail "fg: the viewer is not in the alternate screen"
keys NPage
wait_row 0 "$(page_of "$text" 24 | head -1)" || fail "fg: PgDn did not bring the second page"
keys Escape
note_exit_code "Ctrl-Z, fg, ESC"
ended_by "Ctrl-Z, fg, ESC" 0

exit $status
