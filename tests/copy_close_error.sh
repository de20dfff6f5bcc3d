#!/bin/sh
# The text copy whose data fails to land at the close: with close() preloaded
# to fail with EIO for the copy, Alt-F y in the native viewer reports
# "DOS Write Error.", leaves no copy behind, names the cause on standard
# error and ends with exit code 1. The same keys without it write the copy
# and end with exit code 0.
# Arguments: BUILD_DIR SOURCE_DIR.
set -u
. "$(cd "$2" && pwd)/tests/tmux_harness.sh"
begin_terminal_test "$1" "$2"
shim=$build/tests/close_fails_shim.so
[ -f "$shim" ] || { echo "FAIL: $shim is missing: build the tests first (make)"; exit 1; }
command -v setsid > /dev/null || { echo "FAIL: setsid is missing: sudo apt-get install -y util-linux"; exit 1; }
cd "$work"

# The shipped viewer may be linked statically, out of a preloaded library's
# reach: DOC01's document goes into the same viewer linked against the
# shared C library.
shared=$build/tests/viewer-native-shared
[ -x "$shared" ] || { echo "FAIL: $shared is missing: build the tests first (make)"; exit 1; }
objcopy -O binary --only-section=.docimage "$doc" "$work/slot" &&
  objcopy --update-section .docimage="$work/slot" "$shared" "$work/DOC01" ||
  { echo "FAIL: cannot put DOC01's document into $shared"; exit 1; }
doc=$work/DOC01

# run [PRELOAD]: Alt-F, y, ESC from standard input, with no terminal.
run() {
  printf '\000!y\033' | setsid -w env LD_PRELOAD="${1:-}" ASAN_OPTIONS=verify_asan_link_order=0 \
    "$doc" > out 2> err
  echo $?
}

rc=$(run)
[ "$rc" = 0 ] || fail "plain close: exit code $rc ($(cat err))"
[ -s DOC01.TXT ] || fail "plain close: no text copy"
grep -q 'DOS Write Error' out && fail "plain close: a write error was reported"

rc=$(run "$shim")
[ "$rc" = 1 ] || fail "failing close: exit code $rc"
[ -e DOC01.TXT ] && fail "failing close: the incomplete copy was left behind"
grep -q 'DOS Write Error\.' out || fail "failing close: no 'DOS Write Error.' on standard output"
[ "$(cat err)" = "DOC01: DOC01.TXT: Input/output error" ] ||
  fail "failing close: standard error holds '$(cat err)', not the copy's name and the cause"

exit $status
