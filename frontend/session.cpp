// One run of the viewer on this process's terminal and streams.
#include "session.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "terminal_info.h"
#include "terminal_modes.h"

namespace frontend {

namespace {

// Milliseconds of the monotonic clock.
int64_t monotonic_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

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
  m.stdout_redirected = !stdout_is_tty_ || pager_off_screen();
  m.keep_output = false;  // every byte is passed on as it comes
  m.files_dir = ".";
  return m;
}

// ---- Taking over the screen -------------------------------------------------------

// Keys from a terminal that cannot show the screen, pages through standard
// output: the run is a plain pager on it.
bool Session::pager_off_screen() const {
  return pages_through_stdout_ && keys_from_tty_ && !terminal_usable_;
}

// From the first change of the screen on the terminal is the viewer's
// screen; console output written before it has gone to standard output.
bool Session::screen_changing() {
  if (taken_over_) return true;
  flush_console();
  taken_over_ = true;
  if (tty_fd_ < 0) return true;  // no terminal: the screen is kept off-screen
  if (terminal_usable_ && screen_.open(tty_fd_, palette_, utf8_, keys_from_tty_)) {
    set_input_modes();
    set_leave_sequence(screen_.leave_sequence());
    return true;
  }
  if (!keys_from_tty_) return true;  // scripted: the run goes on off-screen
  if (pager_off_screen()) {
    set_input_modes();
    return true;
  }
  return false;  // the run ends: the terminal cannot show the screen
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
  if (count > 0) line_open_ = bytes[count - 1] != '\n';
}

// Console output not yet on standard output goes there as plain bytes.
void Session::flush_console() {
  if (console_unsent_.empty()) return;
  write_stdout(console_unsent_);
  console_unsent_.clear();
}

void Session::console_output(const uint8_t* bytes, size_t count) {
  if (!taken_over_) console_unsent_.append(reinterpret_cast<const char*>(bytes), count);
  console_since_wait_.append(reinterpret_cast<const char*>(bytes), count);
}

void Session::standard_output(const uint8_t* bytes, size_t count) { write_stdout(bytes, count); }

void Session::bell() {
  if (screen_.is_open()) screen_.bell();
}

long Session::printer(const uint8_t* bytes, size_t count) { return spooler_.write(bytes, count); }

// ---- Input ----------------------------------------------------------------------

// The viewer waits: a printout just written goes to the spooler, and the
// screen is brought up to date.
void Session::input_wait(bool /*keyboard_only*/) {
  if (!model_) return;
  spooler_.end_job();
  spooler_.look_in();
  if (screen_.is_open())
    screen_.show(model_->take_screen());
  else
    flush_console();
  console_since_wait_.clear();
}

// The next input is awaited: from the terminal or from standard input.
bool Session::next_input(pc::InputStep& step, bool /*keyboard_only*/) {
  if (!model_) return false;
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
    if (resumed || resized || continued) screen_.show(model_->take_screen());
  }
}

// Blocks on the terminal (and the event pipe) until a key or a mouse report
// is decoded and ready; an ESC waits kEscapeWaitMs for the rest of a
// sequence, a left press until it is known to be a click or a hold.
bool Session::wait_terminal(pc::InputStep& step) {
  DecodedInput in;
  while (in.keys.empty() && mouse_ready_.empty()) {
    int click_wait = clicks_.wait_ms(monotonic_ms());
    bool escape_wait = decoder_.waiting() && (click_wait < 0 || kEscapeWaitMs <= click_wait);
    pollfd fds[2] = {{tty_fd_, POLLIN, 0}, {terminal_event_fd(), POLLIN, 0}};
    int ready = poll(fds, 2, escape_wait ? kEscapeWaitMs : click_wait);
    if (ready < 0 && errno != EINTR) return false;
    if (ready == 0 && escape_wait) decoder_.time_out(in);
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
    std::vector<std::vector<MouseReport>> batches;
    clicks_.take(in.mouse, monotonic_ms(), batches);
    in.mouse.clear();
    mouse_ready_.insert(mouse_ready_.end(), batches.begin(), batches.end());
  }
  step = pc::InputStep{};
  step.keys = std::move(in.keys);
  if (!mouse_ready_.empty()) {  // one batch a step: a press seen held is a step of its own
    for (const MouseReport& r : mouse_ready_.front()) mouse_.add(r, step);
    mouse_ready_.pop_front();
  }
  step.left_held = mouse_.left_held();
  return true;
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

int Session::finish(const native::RunResult& run) {
  bool shown = screen_.is_open();
  if (shown) {
    screen_.show(model_->take_screen());
    screen_.close();
  }
  set_leave_sequence("");
  restore_modes();
  if (!taken_over_) {
    flush_console();
  } else if (shown && stdout_is_tty_ && run.end == native::RunEnd::exited && run.exit_code != 0) {
    // A failure reported on the screen just before the end (a write error)
    // would leave with the alternate screen: it is repeated on the terminal.
    write_stdout(console_since_wait_);
  }
  // The shell's prompt comes on a line of its own, also behind a message or
  // question that the run left without a line end.
  if (stdout_is_tty_ && line_open_) write_stdout("\r\n");

  // What went wrong with a file or a printout: after the screen, one line each.
  SpoolReport printed = spooler_.finish();
  fputs(printed.said.c_str(), stderr);
  if (!run.file_error.empty())
    fprintf(stderr, "%s: %s\n", program_.c_str(), run.file_error.c_str());
  for (const std::string& failure : printed.failures)
    fprintf(stderr, "%s: %s\n", program_.c_str(), failure.c_str());

  int code = 1;
  switch (run.end) {
    case native::RunEnd::exited:
      code = run.exit_code;
      break;
    case native::RunEnd::stopped:
      fprintf(stderr, "%s: the input ended and the viewer did not\n", program_.c_str());
      break;
    case native::RunEnd::refused: {
      const char* term = getenv("TERM");
      fprintf(stderr, "%s: cannot show the screen on this terminal (TERM=%s)\n", program_.c_str(),
              term ? term : "");
      break;
    }
    case native::RunEnd::over_budget:
      fprintf(stderr, "%s: the viewer ran on without waiting for input: %s\n", program_.c_str(),
              run.error.c_str());
      code = 2;
      break;
    case native::RunEnd::returned:  // not ends of run_viewer
    case native::RunEnd::fault:
    case native::RunEnd::unsupported:
      fprintf(stderr, "%s: the viewer asked for a service this machine lacks: %s\n",
              program_.c_str(), run.error.c_str());
      code = 2;
      break;
  }
  if (!printed.failures.empty() && code == 0) code = 1;
  return code;
}

}  // namespace frontend
