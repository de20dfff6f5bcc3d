// The PC model's text screen on the terminal: the 80 x 25 cells of video
// memory in the alternate screen, the border colour around them, the cursor
// where and when the viewer shows it, and the bell. ncursesw takes the
// terminal and gives it back (modes, keypad, alternate screen); the cells
// are written from the terminal's terminfo capabilities, one write per
// showing: only the cells that changed since the last showing are sent, and
// rows that moved up or down are moved on the terminal by deleting and
// inserting lines. A terminal of 24 rows shows 24 of the 25: rows 0-23
// while the cursor is hidden, rows 1-24 while it is visible on row 24.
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
  // Terminal output, gathered for one write per showing.
  void emit(const char* s) { out_text_ += s; }
  void emit(const std::string& s) { out_text_ += s; }
  void send();
  void move_to(int row, int col);
  void output_modes();
  void terminal_size();
  void set_style(int attr);
  const std::string& colour(int ground, int c);  // an attribute byte, or kPlain
  void erase_line();  // from the cursor to the end of its row, in the style in force
  // Looks: what a cell shows. A glyph cell is its character byte and
  // attribute; a blank cell (character 0x00 or 0x20, or an invisible style)
  // without reverse or underline shows only its background, so blanks of
  // one background look alike whatever their bytes: 1 + the background
  // colour (0: the terminal's own).
  using Look = uint16_t;
  static constexpr Look kUnknown = 17;  // a cell whose look is not known
  static bool blank(Look look) { return look < kUnknown; }
  void put_cell(uint8_t ch, uint8_t attr, Look look);
  void clear_all(int attr);  // the whole terminal blank in a style
  uint32_t scroll_rows(const uint8_t* cells, const uint64_t* hashes);
  void scroll_band(int top, int bottom, int by);
  void draw_row(int row, const uint8_t* cells, const Look* looks);
  void show_cursor(const pc::ScreenView& view);
  void show_too_small(int rows, int columns);
  void paint_border(uint8_t border);
  bool blank_shown(Look look) const;  // the style in force shows this blank cell as it is
  Look look_of(uint8_t ch, uint8_t attr) const;
  Look erased_look() const;
  bool uniform_blank(const uint8_t* cells, uint32_t rows) const;
  void mouse_reporting(bool on);

  static constexpr int kPlain = 256;  // the terminal's own colours, no styles

  ::screen* screen_ = nullptr;  // the ncurses screen
  FILE* out_ = nullptr;         // ncurses' streams on the terminal
  FILE* in_ = nullptr;
  int fd_ = -1;  // the terminal
  Palette palette_ = Palette::mono;
  bool utf8_ = true;            // glyphs, else ASCII stand-ins
  bool mouse_ = false;          // mouse reporting is on
  std::string leave_;           // mouse and keypad off, normal cursor, main screen
  int rows_ = 0, columns_ = 0;  // the terminal's size
  int top_ = 0;                 // the model's row on the terminal's first row
  int shown_rows_ = kRows;      // the model's rows in view: 25, or 24 on a terminal that short

  // What the terminal can do, from its terminfo entry.
  struct Capabilities {
    std::string cup, el, ed, clear, sgr0, bold, rev, smul, civis, cnorm, bel, dl1, il1;
    std::string csr;                 // the scroll region, set to every row with each clearing
    std::string set_colour[2];       // setaf and setab
    std::string colours[2][16];      // each colour's setaf and setab with its number
    bool ansi_moves = false;         // cup, hpa and cuf as ESC [ r;c H, c G, n C: no tiparm
    bool plain_return = true;        // a return reaches the terminal as it is
    bool back_colour_erase = false;  // erased cells take the background in force
    bool last_cell = true;           // the bottom-right cell can be written without a scroll
  } caps_;
  bool modes_known_ = false;  // newline_ and plain_return follow the terminal's output modes
  std::string newline_;       // what goes to the start of the next row; "": no such way
  char glyphs_[256][4];       // each character byte's glyph or stand-in: 1-3 bytes, the count last
  CellStyle styles_[kPlain + 1];
  Look blank_looks_[kPlain + 1];  // the look of a blank cell in each attribute

  // The terminal as this screen last left it.
  std::string out_text_;  // the showing being gathered
  struct Row {
    Look shown[kColumns];        // each cell's look; kUnknown: to be sent
    uint8_t sent[kColumns * 2];  // the cells as last sent
    uint64_t hash;               // a hash of sent
    bool known;                  // sent holds the row, shown its looks
    int cost;                    // bytes it took about to draw: a row start and its glyphs
  } rows_kept_[kRows];
  Row* row_[kRows];                        // each row's record; a move of rows moves these
  int cursor_row_ = -1, cursor_col_ = -1;  // where the cursor is; -1: not known
  int style_ = -1;                         // the style in force; -1: not known
  int cursor_visible_ = -1;                // 0 hidden, 1 shown, -1 not known
  bool repaint_ = true;                    // clear and send every cell at the next showing
  bool too_small_ = false;                 // the size message is shown instead of the cells
  Look border_look_ = kUnknown;            // the look of the border around the cells
  uint32_t border_rows_dirty_ = 0;         // rows whose border part needs painting again
  bool bell_due_ = false;                  // a bell rang since the last showing
};

}  // namespace frontend
