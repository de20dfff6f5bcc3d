// One run of the viewer on this process's terminal and streams.
#include "session.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "terminal_info.h"
#include "terminal_modes.h"

namespace frontend {

namespace {

// NO_COLOR set and not empty: the user wants no colours.
bool no_color_asked() {
  const char* v = getenv("NO_COLOR");
  return v != nullptr && v[0] != 0;
}

}  // namespace

// ---- Looking at the streams and the terminal ----------------------------------------

Session::Session(std::string program_name) : program_(std::move(program_name)) {
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset && strcmp(codeset, "UTF-8") == 0;
  decoder_ = KeyDecoder(utf8_);
  tty_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  keys_from_tty_ = tty_fd_ >= 0 && isatty(0);
  stdout_is_tty_ = isatty(1);
  int colours = 16;  // off-screen the machine has a colour display
  if (tty_fd_ >= 0) {
    TerminalInfo info = describe_terminal(tty_fd_);
    terminal_usable_ = info.usable;
    if (info.usable) colours = info.colours;
    for (auto& [sequence, bytes] : info.keys) decoder_.add_sequence(sequence, bytes);
  }
  if (no_color_asked() || colours < 8)
    palette_ = Palette::mono;
  else
    palette_ = colours >= 16 ? Palette::sixteen : Palette::eight;
  remember_terminal(tty_fd_);
}

Session::~Session() {
  screen_.close();
  set_leave_sequence("");
  restore_modes();
  if (tty_fd_ >= 0) close(tty_fd_);
}

pc::MachineConfig Session::machine() const {
  pc::MachineConfig m;
  m.colour = palette_ != Palette::mono;
  m.ega = m.colour ? pc::EgaAnswer::colour : pc::EgaAnswer::monochrome;
  m.mouse = keys_from_tty_;
  m.stdout_redirected = !stdout_is_tty_;
  m.files_dir = ".";
  return m;
}

// ---- Taking over the screen -------------------------------------------------------

// From the first screen operation on the terminal is the viewer's screen;
// console output written before it has gone to standard output.
void Session::screen_operation() {
  if (taken_over_) return;
  flush_console();
  taken_over_ = true;
  if (tty_fd_ < 0) return;  // no terminal: the screen is kept off-screen
  if (terminal_usable_ && screen_.open(tty_fd_, palette_, utf8_, keys_from_tty_)) {
    set_input_modes();
    set_leave_sequence(screen_.leave_sequence());
    return;
  }
  if (!keys_from_tty_) return;  // scripted: the run goes on off-screen
  const char* term = getenv("TERM");
  fprintf(stderr, "%s: cannot show the screen on this terminal (TERM=%s)\n", program_.c_str(),
          term ? term : "");
  exit(1);
}

// ---- Output ---------------------------------------------------------------------

// Bytes to this process's standard output, all of them unless it fails.
void Session::write_stdout(const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(1, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a failed write to standard output goes unnoticed, as on DOS
    done += static_cast<size_t>(n);
  }
}

// Console output not yet on standard output goes there as plain bytes.
void Session::flush_console() {
  if (!model_) return;
  const auto& bytes = model_->console_bytes;
  if (console_sent_ < bytes.size())
    write_stdout(bytes.data() + console_sent_, bytes.size() - console_sent_);
  console_sent_ = bytes.size();
}

void Session::standard_output(const uint8_t* bytes, size_t count) { write_stdout(bytes, count); }

long Session::printer(const uint8_t* bytes, size_t count) { return spooler_.write(bytes, count); }

// ---- Input ----------------------------------------------------------------------

// The viewer waits: the screen is brought up to date, then the next input is awaited.
bool Session::next_input(pc::InputStep& step, bool /*keyboard_only*/) {
  if (!model_) return false;
  if (taken_over_)
    screen_.show(*model_);
  else
    flush_console();
  console_at_wait_ = model_->console_bytes.size();
  if (!keys_from_tty_) return wait_stream(step);
  if (taken_over_) return wait_terminal(step);
  set_input_modes();  // a key before the takeover (the printer question)
  bool got = wait_terminal(step);
  restore_modes();
  return got;
}

// Resizes and continuations that arrived while the viewer ran or waited.
void Session::take_events() {
  char events[64];
  ssize_t n;
  while ((n = read(terminal_event_fd(), events, sizeof events)) > 0) {
    bool resized = false, resumed = false, continued = false;
    for (ssize_t i = 0; i < n; ++i) {
      resized = resized || events[i] == static_cast<char>(TerminalEvent::resized);
      resumed = resumed || events[i] == static_cast<char>(TerminalEvent::resumed);
      continued = continued || events[i] == static_cast<char>(TerminalEvent::continued);
    }
    if (!screen_.is_open()) continue;
    if (resumed) {
      screen_.resumed();
      set_input_modes();
    } else if (resized) {
      screen_.resized();
    } else if (continued) {
      screen_.repaint();
    }
    if (resumed || resized || continued) screen_.show(*model_);
  }
}

// Blocks on the terminal (and the event pipe) until a key or a mouse report
// is decoded; an ESC waits kEscapeWaitMs for the rest of a sequence.
bool Session::wait_terminal(pc::InputStep& step) {
  for (;;) {
    pollfd fds[2] = {{tty_fd_, POLLIN, 0}, {terminal_event_fd(), POLLIN, 0}};
    int ready = poll(fds, 2, decoder_.waiting() ? kEscapeWaitMs : -1);
    if (ready < 0 && errno != EINTR) return false;
    DecodedInput in;
    if (ready == 0) decoder_.time_out(in);
    if (ready > 0 && (fds[1].revents & POLLIN)) take_events();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      uint8_t buffer[4096];
      ssize_t n = read(tty_fd_, buffer, sizeof buffer);
      if (n > 0) {
        decoder_.feed(buffer, static_cast<size_t>(n), in);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        return false;  // the terminal has gone
      }
    }
    if (in.empty()) continue;
    step = pc::InputStep{};
    step.keys = std::move(in.keys);
    for (const MouseReport& r : in.mouse) mouse_.add(r, step);
    step.left_held = mouse_.left_held();
    return true;
  }
}

// Standard input byte for byte as keyboard bytes; at its end, ESC after ESC
// (an ESC in an input field only cancels it, the next ends the run).
bool Session::wait_stream(pc::InputStep& step) {
  step = pc::InputStep{};
  while (!input_ended_) {
    pollfd fds[2] = {{0, POLLIN, 0}, {terminal_event_fd(), POLLIN, 0}};
    int ready = poll(fds, 2, -1);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (fds[1].revents & POLLIN) take_events();
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
    uint8_t buffer[4096];
    ssize_t n = read(0, buffer, sizeof buffer);
    if (n > 0) {
      step.keys.assign(buffer, buffer + n);
      return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) input_ended_ = true;
  }
  if (escapes_fed_++ >= kEscapesAtEnd) return false;  // the viewer does not end: stop it
  step.keys = {0x1B};
  return true;
}

// ---- The end of the run -----------------------------------------------------------

int Session::finish(native::RunEnd end) {
  bool shown = screen_.is_open();
  if (shown) {
    screen_.show(*model_);
    screen_.close();
  }
  set_leave_sequence("");
  restore_modes();
  if (!taken_over_) {
    flush_console();
  } else if (shown && stdout_is_tty_ && end == native::RunEnd::exited && model_->exit_code != 0) {
    // A failure reported on the screen just before the end (a write error)
    // would leave with the alternate screen: it is repeated on the terminal.
    const auto& bytes = model_->console_bytes;
    if (console_at_wait_ < bytes.size())
      write_stdout(bytes.data() + console_at_wait_, bytes.size() - console_at_wait_);
  }
  std::string said;
  bool printed = spooler_.finish(said);
  if (!said.empty()) {
    // What the spooler said goes on a line of its own, also behind the
    // printer question that the run left without a line end.
    const auto& bytes = model_->console_bytes;
    if (!taken_over_ && stdout_is_tty_ && !bytes.empty() && bytes.back() != '\n')
      fputs("\n", stderr);
    fprintf(stderr, "%s", said.c_str());
  }

  int code = 1;
  switch (end) {
    case native::RunEnd::exited:
      code = model_->exit_code;
      break;
    case native::RunEnd::stopped:
      fprintf(stderr, "%s: the input ended and the viewer did not\n", program_.c_str());
      break;
    case native::RunEnd::over_budget:
      fprintf(stderr, "%s: the viewer ran on without waiting for input: %s\n", program_.c_str(),
              model_->last_error.c_str());
      code = 2;
      break;
    case native::RunEnd::returned:  // not ends of run_viewer
    case native::RunEnd::fault:
    case native::RunEnd::unsupported:
      fprintf(stderr, "%s: the viewer asked for a service this machine lacks: %s\n",
              program_.c_str(), model_->last_error.c_str());
      code = 2;
      break;
  }
  if (!printed && code == 0) code = 1;
  return code;
}

}  // namespace frontend
