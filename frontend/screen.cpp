// The PC model's text screen on the terminal, through ncursesw.
#define NCURSES_WIDECHAR 1
#include "screen.h"

#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "cp437.h"

namespace frontend {

namespace {

// Mouse reporting: presses and releases, all motion, in the SGR encoding.
constexpr const char kMouseOn[] = "\033[?1000h\033[?1003h\033[?1006h";
constexpr const char kMouseOff[] = "\033[?1006l\033[?1003l\033[?1000l";

// A terminal capability string without its padding marks, or "" when absent.
std::string capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// Writes the bytes straight to the terminal, past ncurses.
void write_all(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The model's row shown on the terminal's first row. A terminal one row short
// shows rows 0-23, the whole text area, while the cursor is hidden, and rows
// 1-24 while the cursor is visible on the status line (the find and page
// prompts are typed there).
int window_top(int shown_rows, bool cursor_visible, int cursor_row) {
  if (shown_rows >= kRows || !cursor_visible || cursor_row < shown_rows) return 0;
  return kRows - shown_rows;
}

}  // namespace

// ---- Taking and giving back the terminal ----------------------------------------

bool Screen::open(int tty_fd, Palette palette, bool utf8, bool mouse) {
  int out_fd = dup(tty_fd), in_fd = dup(tty_fd);
  out_ = out_fd >= 0 ? fdopen(out_fd, "w") : nullptr;
  in_ = in_fd >= 0 ? fdopen(in_fd, "r") : nullptr;
  if (out_ && in_) screen_ = newterm(nullptr, out_, in_);
  if (!screen_) {
    if (out_) fclose(out_);
    if (in_) fclose(in_);
    out_ = in_ = nullptr;
    return false;
  }
  fd_ = tty_fd;
  palette_ = palette;
  utf8_ = utf8;
  set_term(screen_);
  cbreak();
  noecho();
  nonl();
  typeahead(-1);  // every update is sent whole, also while keys are waiting
  keypad(stdscr, TRUE);
  if (palette_ != Palette::mono && has_colors()) {
    start_color();
  } else {
    palette_ = Palette::mono;
  }
  std::memset(pairs_, 0, sizeof pairs_);
  next_pair_ = 1;
  leave_ = std::string(mouse ? kMouseOff : "") + capability("rmkx") + capability("sgr0") +
           capability("cnorm") + capability("rmcup");
  clear();
  repaint_ = true;
  too_small_ = false;
  top_ = 0;
  border_shown_ = -1;
  bell_due_ = false;
  refresh();
  mouse_ = mouse;
  mouse_reporting(mouse_);
  return true;
}

void Screen::close() {
  if (!screen_) return;
  mouse_reporting(false);
  write_all(fd_, capability("rmkx"));
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  fclose(out_);
  fclose(in_);
  out_ = in_ = nullptr;
}

void Screen::mouse_reporting(bool on) {
  if (mouse_) write_all(fd_, on ? kMouseOn : kMouseOff);
}

void Screen::resized() {
  if (!screen_) return;
  struct winsize ws {};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  clear();
  repaint_ = true;
  border_shown_ = -1;
}

void Screen::resumed() {
  if (!screen_) return;
  // ncurses still holds the terminal as its own: the alternate screen is
  // entered first so that its leaving puts the cursor back where the shell
  // left it, then ncurses gives the terminal back and takes it again.
  write_all(fd_, capability("smcup"));
  endwin();
  refresh();
  write_all(fd_, capability("smkx"));
  mouse_reporting(true);
  resized();
}

void Screen::repaint() {
  if (!screen_) return;
  clearok(curscr, TRUE);
  repaint_ = true;
  border_shown_ = -1;
}

// ---- Showing the cells ------------------------------------------------------------

short Screen::pair_for(short fg, short bg) {
  short& p = pairs_[fg & 15][bg & 15];
  if (p == 0 && next_pair_ < COLOR_PAIRS) {
    init_pair(next_pair_, fg, bg);
    p = next_pair_++;
  }
  return p;
}

void Screen::show_too_small(int rows, int columns) {
  if (!too_small_) {
    erase();
    char line[160];
    snprintf(line, sizeof line, "This terminal is %d x %d; the viewer needs %d x %d.", columns,
             rows, kColumns, kFewestRows);
    mvaddnstr(0, 0, line, columns);
    if (rows > 1) mvaddnstr(1, 0, "Enlarge it to see the document.", columns);
    too_small_ = true;
  }
  curs_set(0);
  refresh();
}

void Screen::paint_border(uint8_t border, int rows, int columns, int shown_rows) {
  if (border == border_shown_ && !repaint_) return;
  border_shown_ = border;
  cchar_t blank;
  wchar_t space[] = {L' ', 0};
  short pair = 0;
  if (palette_ != Palette::mono) {
    CellStyle s = style_of(static_cast<uint8_t>(border << 4), palette_);
    pair = pair_for(s.bg, s.bg);
  }
  setcchar(&blank, space, A_NORMAL, pair, nullptr);
  for (int r = 0; r < rows; ++r)
    for (int c = r < shown_rows ? kColumns : 0; c < columns; ++c) mvadd_wchnstr(r, c, &blank, 1);
}

void Screen::show(const pc::ScreenView& view) {
  if (!screen_) return;
  set_term(screen_);
  int rows, columns;
  getmaxyx(stdscr, rows, columns);
  if (rows < kFewestRows || columns < kColumns) {
    show_too_small(rows, columns);
    repaint_ = true;
    return;
  }
  if (too_small_) {
    erase();
    too_small_ = false;
    repaint_ = true;
  }
  bool visible =
      !(view.cursor_start & 0x20) && view.cursor_row < kRows && view.cursor_col < kColumns;
  int shown_rows = rows < kRows ? rows : kRows;
  int top = window_top(shown_rows, visible, view.cursor_row);
  if (top != top_) {
    top_ = top;
    repaint_ = true;
  }
  paint_border(view.border & 15, rows, columns, shown_rows);

  const uint8_t* cells = view.cells;
  for (int r = top_; r < top_ + shown_rows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const uint8_t* cell = cells + (r * kColumns + c) * 2;
      uint8_t* seen = shadow_[r][c];
      if (!repaint_ && seen[0] == cell[0] && seen[1] == cell[1]) continue;
      seen[0] = cell[0];
      seen[1] = cell[1];
      CellStyle s = style_of(cell[1], palette_);
      wchar_t glyph[] = {L' ', 0};
      if (!s.invisible)
        glyph[0] = utf8_ ? static_cast<wchar_t>(cp437_glyph(cell[0]))
                         : static_cast<wchar_t>(ascii_stand_in(cell[0]));
      attr_t a =
          (s.bold ? A_BOLD : 0) | (s.reverse ? A_REVERSE : 0) | (s.underline ? A_UNDERLINE : 0);
      short pair = palette_ == Palette::mono ? 0 : pair_for(s.fg, s.bg);
      cchar_t cc;
      setcchar(&cc, glyph, a, pair, nullptr);
      mvadd_wchnstr(r - top_, c, &cc, 1);
    }
  }
  repaint_ = false;

  if (visible) move(view.cursor_row - top_, view.cursor_col);
  curs_set(visible ? 1 : 0);
  if (bell_due_) beep();
  bell_due_ = false;
  refresh();
}

}  // namespace frontend
