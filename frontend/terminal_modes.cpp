// The terminal's modes and their restoration, also from signal handlers.
#include "terminal_modes.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

namespace frontend {

namespace {

// What the handlers need; written only outside them, before they can matter.
struct SavedTerminal {
  int fd = -1;                          // the terminal, -1 without one
  termios found{};                      // its modes as found
  termios run{};                        // its modes while the run reads keys
  volatile sig_atomic_t run_modes = 0;  // the run's modes are in force
  char leave[512] = {};                 // bytes that give the screen back
  size_t leave_length = 0;
  volatile sig_atomic_t screen_taken = 0;  // leave applies
  volatile sig_atomic_t given_back = 0;    // a stop gave the terminal back
  int event_read = -1, event_write = -1;   // the TerminalEvent pipe
};
SavedTerminal saved;

// Writes the bytes to the terminal: async-signal-safe.
void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Gives the terminal back: async-signal-safe.
void give_back() {
  if (saved.fd < 0) return;
  if (saved.screen_taken) write_all(saved.fd, saved.leave, saved.leave_length);
  if (saved.run_modes) tcsetattr(saved.fd, TCSANOW, &saved.found);
}

// Tells the input wait of an event: async-signal-safe.
void post(TerminalEvent e) {
  int keep = errno;
  char c = static_cast<char>(e);
  if (saved.event_write >= 0) (void)!write(saved.event_write, &c, 1);
  errno = keep;
}

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: the terminal back, then the signal's
// own end (the handler was reset to the default on entry).
void on_ending_signal(int sig) {
  give_back();
  raise(sig);
}

// SIGTSTP: the terminal back, then stop as the default would; once
// continued, the run's modes again, and the input wait takes the screen again.
void on_stop_signal(int) {
  int keep = errno;
  give_back();
  saved.given_back = 1;
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sa.sa_flags = SA_RESTART | SA_NODEFER;
  sigaction(SIGTSTP, &sa, nullptr);
  if (saved.fd >= 0 && saved.run_modes) tcsetattr(saved.fd, TCSANOW, &saved.run);
  saved.given_back = 0;
  errno = keep;
  post(TerminalEvent::resumed);
}

// SIGCONT after a stop that did not give the terminal back (SIGSTOP): the
// run's modes again, since the shell may have set its own, and a repaint.
void on_continue_signal(int) {
  if (saved.given_back) return;  // the SIGTSTP handler goes on from here
  int keep = errno;
  if (saved.fd >= 0 && saved.run_modes) tcsetattr(saved.fd, TCSANOW, &saved.run);
  errno = keep;
  post(TerminalEvent::continued);
}

// SIGWINCH: the input wait repaints at the new size.
void on_resize_signal(int) { post(TerminalEvent::resized); }

// Installs a handler with no signal blocked while it runs.
void handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_signal_handlers() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    saved.event_read = fds[0];
    saved.event_write = fds[1];
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    handle(sig, on_ending_signal, SA_RESETHAND | SA_NODEFER);
  handle(SIGTSTP, on_stop_signal, SA_RESTART | SA_NODEFER);
  handle(SIGCONT, on_continue_signal, SA_RESTART);
  handle(SIGWINCH, on_resize_signal, SA_RESTART);
  signal(SIGPIPE, SIG_IGN);
}

int terminal_event_fd() { return saved.event_read; }

void remember_terminal(int tty_fd) {
  if (tty_fd < 0 || tcgetattr(tty_fd, &saved.found) != 0) return;
  termios t = saved.found;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  saved.run = t;
  saved.fd = tty_fd;
}

void set_input_modes() {
  if (saved.fd < 0) return;
  saved.run_modes = 1;
  tcsetattr(saved.fd, TCSANOW, &saved.run);
}

void restore_modes() {
  if (saved.fd < 0 || !saved.run_modes) return;
  tcsetattr(saved.fd, TCSANOW, &saved.found);
  saved.run_modes = 0;
}

void set_leave_sequence(const std::string& leave) {
  saved.screen_taken = 0;
  size_t n = leave.size() < sizeof saved.leave ? leave.size() : sizeof saved.leave;
  memcpy(saved.leave, leave.data(), n);
  saved.leave_length = n;
  saved.screen_taken = n > 0;
}

}  // namespace frontend
