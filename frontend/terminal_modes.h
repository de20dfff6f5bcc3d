// The terminal's modes while a run has it, and their restoration on every
// end: the signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT) first
// give the terminal back as it was, then end the process as they would
// have; SIGTSTP gives it back before stopping and SIGCONT takes it again.
// SIGWINCH and SIGCONT are passed to the input wait through a pipe.
#pragma once
#include <termios.h>

#include <string>

namespace frontend {

// What the input wait learns through the event pipe.
enum class TerminalEvent : char {
  resized = 'W',    // SIGWINCH: the size may have changed
  resumed = 'R',    // continued after SIGTSTP gave the terminal back: take it again
  continued = 'C',  // continued after a stop that kept the screen: repaint it
};

// Installs the handlers and ignores SIGPIPE (a write to a closed pipe then
// fails like any failed write). Call once, before the terminal is touched.
void install_signal_handlers();

// The read end of the pipe that carries TerminalEvents, non-blocking.
int terminal_event_fd();

// Remembers the terminal and its modes as found, before any change.
void remember_terminal(int tty_fd);

// Switches the terminal to the run's input modes (no echo, no line
// editing, CR and flow-control characters as keys, signals kept), or back to
// the modes as found. Both are no-ops without a terminal.
void set_input_modes();
void restore_modes();

// Sets what a signal writes to the terminal when it gives the terminal back
// (leaving the mouse and keypad modes and the alternate screen); empty
// while the screen is not taken over.
void set_leave_sequence(const std::string& leave);

}  // namespace frontend
