// The PC model's text screen on the terminal, through ncursesw: the 80 x 25
// cells of video memory in the alternate screen, the border colour around
// them, the cursor where and when the viewer shows it, and the bell. Only
// the cells that changed since the last showing are sent. A terminal of 24
// rows shows 24 of the 25: rows 0-23 while the cursor is hidden, rows 1-24
// while it is visible on row 24.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "../platform/pc/pc_model.h"
#include "attributes.h"

struct screen;  // ncurses' SCREEN

namespace frontend {

inline constexpr int kRows = 25, kColumns = 80;
inline constexpr int kFewestRows = kRows - 1;  // a smaller terminal gets a message instead

class Screen {
 public:
  Screen() = default;
  ~Screen() { close(); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Takes the terminal: the alternate screen, keypad mode and, with `mouse`,
  // mouse reporting (presses, releases and all motion). False when the
  // terminal cannot be driven.
  bool open(int tty_fd, Palette palette, bool utf8, bool mouse);
  bool is_open() const { return screen_ != nullptr; }

  // Shows the screen as it is now.
  void show(const pc::ScreenView& view);
  // The bell rings at the next showing.
  void bell() { bell_due_ = true; }

  // The terminal's size may have changed: the next showing repaints all.
  void resized();
  // The terminal was given back by a stop and is ours again.
  void resumed();
  // Something else may have drawn on the screen: the next showing repaints all.
  void repaint();

  // Gives the terminal back as the run found it.
  void close();

  // The bytes that give the terminal back without ncurses (for signals).
  const std::string& leave_sequence() const { return leave_; }

 private:
  void show_too_small(int rows, int columns);
  void paint_border(uint8_t border, int rows, int columns, int shown_rows);
  short pair_for(short fg, short bg);
  void mouse_reporting(bool on);

  ::screen* screen_ = nullptr;  // the ncurses screen
  FILE* out_ = nullptr;         // ncurses' streams on the terminal
  FILE* in_ = nullptr;
  int fd_ = -1;  // the terminal
  Palette palette_ = Palette::mono;
  bool utf8_ = true;                         // glyphs, else ASCII stand-ins
  bool mouse_ = false;                       // mouse reporting is on
  std::string leave_;                        // mouse and keypad off, normal cursor, main screen
  uint8_t shadow_[kRows][kColumns][2] = {};  // cells as last sent
  bool repaint_ = true;                      // send every cell at the next showing
  bool too_small_ = false;                   // the size message is shown instead of the cells
  int top_ = 0;                              // the model's row on the terminal's first row
  int border_shown_ = -1;                    // border colour painted around the cells
  bool bell_due_ = false;                    // a bell rang since the last showing
  short pairs_[16][16] = {};  // colour pair of each foreground and background; 0 none yet
  short next_pair_ = 1;       // the next free colour pair
};

}  // namespace frontend
