// One run of the viewer on this process's terminal and streams.
//
// The screen is the controlling terminal (/dev/tty), taken over only when
// the viewer first changes the screen; until then its console output goes
// to standard output as plain bytes and the terminal stays as it was. The
// keyboard and mouse are the terminal's, or standard input byte for byte
// when that is not a terminal. Handle 1 goes to standard output when that
// is not a terminal; handle 4 goes to the print spooler.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "../platform/native/native_run.h"
#include "../platform/pc/pc_model.h"
#include "key_decoder.h"
#include "mouse_counts.h"
#include "printer.h"
#include "screen.h"

namespace frontend {

inline constexpr int kEscapeWaitMs = 75;  // how long an ESC waits for the rest of a sequence
inline constexpr int kEscapesAtEnd = 16;  // ESCs fed after standard input ends, at most

class Session : public pc::Host {
 public:
  // Looks at the streams and the terminal; changes nothing.
  explicit Session(std::string program_name);
  ~Session() override;

  // The run sends its pages through standard output (/s): on a terminal
  // that cannot show the screen the screen is then kept off-screen, handle 1
  // goes to standard output and the keys still come from the terminal.
  // Set before machine().
  void set_pages_through_stdout(bool on) { pages_through_stdout_ = on; }

  // The machine this terminal amounts to: colour or monochrome, a mouse
  // when keys come from the terminal, handle 1 redirected or not.
  pc::MachineConfig machine() const;

  // The model the viewer runs on; set before the run.
  void attach(pc::PcModel& model) { model_ = &model; }

  // What the model tells: the viewer is about to change the screen (from
  // then on the terminal shows the model's screen; false when it cannot),
  // console and standard output, the bell, the printer, an input wait.
  bool screen_changing() override;
  void console_output(const uint8_t* bytes, size_t count) override;
  void standard_output(const uint8_t* bytes, size_t count) override;
  void bell() override;
  long printer(const uint8_t* bytes, size_t count) override;
  void input_wait(bool keyboard_only) override;
  bool next_input(pc::InputStep& step, bool keyboard_only) override;

  // Shows the last screen, gives the terminal back, reports what needs
  // saying on the terminal's own lines, and gives the exit code.
  int finish(const native::RunResult& run);

 private:
  bool wait_terminal(pc::InputStep& step);
  bool wait_stream(pc::InputStep& step);
  void take_events();
  bool pager_off_screen() const;
  void flush_console();
  void write_stdout(const uint8_t* bytes, size_t count);
  void write_stdout(const std::string& text) {
    write_stdout(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

  std::string program_;  // for messages
  pc::PcModel* model_ = nullptr;
  int tty_fd_ = -1;               // the controlling terminal, -1 without one
  bool keys_from_tty_ = false;    // standard input is a terminal
  bool stdout_is_tty_ = false;    // standard output is a terminal
  bool utf8_ = false;             // the locale's characters are UTF-8
  bool terminal_usable_ = false;  // the terminal's type is known and can be driven
  Palette palette_ = Palette::mono;
  bool taken_over_ = false;         // the viewer has changed the screen
  std::string console_unsent_;      // console bytes for standard output, before the takeover
  std::string console_since_wait_;  // console bytes written since the last input wait
  bool line_open_ = false;          // the last byte on standard output ended no line
  Screen screen_;
  KeyDecoder decoder_;
  MouseCounts mouse_;
  ClickTimer clicks_;
  std::deque<std::vector<MouseReport>> mouse_ready_;  // reports to hand on, a step each
  Spooler spooler_;
  bool input_ended_ = false;  // standard input is at its end
  int escapes_fed_ = 0;       // ESCs fed since then

  bool pages_through_stdout_ = false;  // the command tail asks for /s
};

}  // namespace frontend
