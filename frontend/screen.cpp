// The PC model's text screen on the terminal: ncursesw takes the terminal,
// the cells are written from its terminfo capabilities.
#define NCURSES_WIDECHAR 1
#include "screen.h"

#include <errno.h>
#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cp437.h"

namespace frontend {

namespace {

// Mouse reporting: presses and releases, all motion, in the SGR encoding.
constexpr const char kMouseOn[] = "\033[?1000;1003;1006h";
constexpr const char kMouseOff[] = "\033[?1006;1003;1000l";

// Bytes a row move costs about; a row costs this plus its non-blank cells.
constexpr int kRowStartCost = 8;
constexpr int kScrollCost = 16;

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

// ncurses' screen with windows of one cell: this screen writes the cells
// itself and keeps its own record of them, so the windows ncurses would
// make to the terminal's size would never be used. ncurses takes the size
// from LINES and COLUMNS when they are set; they are as before afterwards.
::screen* newterm_small(FILE* out, FILE* in) {
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"LINES", "", false}, {"COLUMNS", "", false}};
  for (Saved& v : saved) {
    const char* found = getenv(v.name);
    v.set = found != nullptr;
    if (found) v.value = found;
    setenv(v.name, "1", 1);
  }
  ::screen* made = newterm(nullptr, out, in);
  for (Saved& v : saved) {
    if (v.set)
      setenv(v.name, v.value.c_str(), 1);
    else
      unsetenv(v.name);
  }
  return made;
}

bool flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// A parameterised capability with its parameters filled in ("" when absent).
std::string with_parameters(const std::string& cap, long a, long b = 0) {
  if (cap.empty()) return "";
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? s : "";
}

// Writes the bytes straight to the terminal, past ncurses.
void write_all(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_number(std::string& out, int n) {
  char digits[12];
  int i = 0;
  do {
    digits[i++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (i > 0) out += digits[--i];
}

int digit_count(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// A hash of a row's 160 bytes of character and attribute.
uint64_t row_hash(const uint8_t* cells) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < kColumns * 2; i += 8) {
    uint64_t word;
    std::memcpy(&word, cells + i, sizeof word);
    h = (h ^ word) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  return h;
}

// Bytes a row of cells costs about to draw: the move to it and its non-blank cells.
// Four cells at a time: a character byte is blank when it is 0x00 or 0x20,
// that is when it is 0 without bit 5; adding 0x7FFF to each 16-bit cell of
// the masked characters sets its top bit exactly when that is not so.
int row_cost(const uint8_t* cells) {
  int cost = kRowStartCost;
  for (int i = 0; i < kColumns * 2; i += 8) {
    uint64_t word;
    std::memcpy(&word, cells + i, sizeof word);
    uint64_t characters = word & 0x00DF00DF00DF00DFull;  // little-endian: the low byte of each cell
    uint64_t marks = ((characters + 0x7FFF7FFF7FFF7FFFull) & 0x8000800080008000ull) >> 15;
    cost += static_cast<int>((marks * 0x0001000100010001ull) >> 48);  // the four marks summed
  }
  return cost;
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
  if (out_ && in_) screen_ = newterm_small(out_, in_);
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
  keypad(stdscr, TRUE);
  if (!has_colors()) palette_ = Palette::mono;

  for (int r = 0; r < kRows; ++r) row_[r] = &rows_kept_[r];
  Capabilities& k = caps_;
  k = Capabilities{};
  k.cup = capability("cup");
  k.el = capability("el");
  k.ed = capability("ed");
  k.clear = capability("clear");
  k.sgr0 = capability("sgr0");
  k.bold = capability("bold");
  k.rev = capability("rev");
  k.smul = capability("smul");
  k.civis = capability("civis");
  k.cnorm = capability("cnorm");
  k.bel = capability("bel");
  k.dl1 = capability("dl1");
  k.il1 = capability("il1");
  k.csr = capability("csr");
  k.set_colour[0] = capability("setaf");  // filled in as each colour is first used
  k.set_colour[1] = capability("setab");
  k.ansi_moves = with_parameters(k.cup, 1, 2) == "\033[2;3H" &&
                 with_parameters(capability("hpa"), 10) == "\033[11G" &&
                 with_parameters(capability("cuf"), 5) == "\033[5C";
  k.back_colour_erase = flag("bce");
  k.last_cell = !flag("am") || flag("xenl");

  for (int b = 0; b < 256; ++b) {
    std::string g;
    if (utf8_)
      append_utf8(g, cp437_glyph(static_cast<uint8_t>(b)));
    else
      g = ascii_stand_in(static_cast<uint8_t>(b));
    std::memcpy(glyphs_[b], g.data(), g.size());
    glyphs_[b][3] = static_cast<char>(g.size());
  }
  for (int a = 0; a <= kPlain; ++a) {
    styles_[a] = a == kPlain ? CellStyle{} : style_of(static_cast<uint8_t>(a), palette_);
    const CellStyle& s = styles_[a];
    blank_looks_[a] = static_cast<Look>(s.reverse || s.underline ? 0x20 << 8 | a : s.bg + 1);
  }

  leave_ = std::string(mouse ? kMouseOff : "") + capability("rmkx") + k.sgr0 + k.cnorm +
           capability("rmcup");
  // ncurses sends what takes the terminal with the cursor hidden; the
  // screen is cleared with the first showing.
  curs_set(0);
  out_text_.clear();
  mouse_ = mouse;
  mouse_reporting(mouse_);
  rows_ = tigetnum(const_cast<char*>("lines"));  // unless the terminal says its size
  columns_ = tigetnum(const_cast<char*>("cols"));
  terminal_size();
  modes_known_ = false;
  repaint_ = true;
  too_small_ = false;
  bell_due_ = false;
  style_ = kPlain;  // as ncurses leaves it
  cursor_visible_ = 0;
  cursor_row_ = cursor_col_ = -1;
  return true;
}

void Screen::close() {
  if (!screen_) return;
  emit(style_ == kPlain ? "" : caps_.sgr0);
  emit(cursor_visible_ == 1 ? "" : caps_.cnorm);
  send();
  mouse_reporting(false);
  write_all(fd_, capability("rmkx"));
  endwin();
  if (capability("rmcup").empty()) {
    // No alternate screen: the shell carries on from the bottom row, not
    // where ncurses, with its one-cell screen, leaves the cursor.
    cursor_row_ = -1;
    move_to(rows_ - 1, 0);
    send();
  }
  delscreen(screen_);
  screen_ = nullptr;
  fclose(out_);
  fclose(in_);
  out_ = in_ = nullptr;
}

// Sent with the next showing when it is turned on, at once when off.
void Screen::mouse_reporting(bool on) {
  if (!mouse_) return;
  if (on)
    emit(kMouseOn);
  else
    write_all(fd_, kMouseOff);
}

void Screen::resized() {
  if (!screen_) return;
  terminal_size();
  repaint();
}

void Screen::terminal_size() {
  struct winsize ws {};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    columns_ = ws.ws_col;
  }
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
  modes_known_ = false;
  resized();
}

// What the terminal driver makes of a return and a line feed: a line feed
// that becomes return and line feed moves to the start of the next row.
// Looked at when the run's modes are set, at the first showing.
void Screen::output_modes() {
  modes_known_ = true;
  struct termios t {};
  bool post = tcgetattr(fd_, &t) == 0 && (t.c_oflag & OPOST);
  caps_.plain_return = !post || !(t.c_oflag & (OCRNL | ONOCR));
  if (post && (t.c_oflag & OCRNL))
    newline_.clear();  // the return would become a line feed
  else
    newline_ = post && (t.c_oflag & ONLCR) ? "\n" : "\r\n";
}

void Screen::repaint() {
  if (!screen_) return;
  repaint_ = true;
  style_ = cursor_visible_ = cursor_row_ = cursor_col_ = -1;
}

// ---- Terminal output ------------------------------------------------------------

void Screen::send() {
  write_all(fd_, out_text_);
  out_text_.clear();
}

// The shortest way there: a return, a line feed, a move along the row or
// an absolute move.
void Screen::move_to(int row, int col) {
  if (row == cursor_row_ && col == cursor_col_) return;
  bool known = cursor_row_ >= 0 && cursor_col_ >= 0;
  if (known && row == cursor_row_ && col == 0 && caps_.plain_return) {
    emit("\r");
  } else if (!caps_.ansi_moves) {
    emit(with_parameters(caps_.cup, row, col));
  } else if (known && row == cursor_row_) {
    int by = col - cursor_col_;
    if (by > 0 && digit_count(by) < digit_count(col + 1)) {  // ESC [ n C
      out_text_ += "\033[";
      if (by > 1) append_number(out_text_, by);
      out_text_ += 'C';
    } else {  // ESC [ col G
      out_text_ += "\033[";
      append_number(out_text_, col + 1);
      out_text_ += 'G';
    }
  } else if (known && row == cursor_row_ + 1 && cursor_row_ < rows_ - 1 && !newline_.empty() &&
             (col == 0 || digit_count(row + 1) > 1)) {
    emit(newline_);  // to column 0 of the next row, never past the bottom
    if (col != 0) {
      out_text_ += "\033[";
      append_number(out_text_, col + 1);
      out_text_ += 'G';
    }
  } else {  // ESC [ row ; col H, the ones left out
    out_text_ += "\033[";
    if (row != 0 || col != 0) append_number(out_text_, row + 1);
    if (col != 0) {
      out_text_ += ';';
      append_number(out_text_, col + 1);
    }
    out_text_ += 'H';
  }
  cursor_row_ = row;
  cursor_col_ = col;
}

// The sequence that sets a foreground (0) or background (1) colour.
const std::string& Screen::colour(int ground, int c) {
  std::string& s = caps_.colours[ground][c & 15];
  if (s.empty()) s = with_parameters(caps_.set_colour[ground], c & 15);
  return s;
}

// Switches to the style of an attribute with as few changes as it takes:
// styles are only added, so one that goes starts again from sgr0.
void Screen::set_style(int attr) {
  if (attr == style_) return;
  const CellStyle& to = styles_[attr];
  CellStyle from = style_ >= 0 ? styles_[style_] : CellStyle{};
  if (style_ < 0 || (from.bold && !to.bold) || (from.reverse && !to.reverse) ||
      (from.underline && !to.underline) || (from.fg >= 0 && to.fg < 0) ||
      (from.bg >= 0 && to.bg < 0)) {
    emit(caps_.sgr0);
    from = CellStyle{};
  }
  if (to.bold && !from.bold) emit(caps_.bold);
  if (to.reverse && !from.reverse) emit(caps_.rev);
  if (to.underline && !from.underline) emit(caps_.smul);
  if (to.fg >= 0 && to.fg != from.fg) emit(colour(0, to.fg));
  if (to.bg >= 0 && to.bg != from.bg) emit(colour(1, to.bg));
  style_ = attr;
}

Screen::Look Screen::look_of(uint8_t ch, uint8_t attr) const {
  if (ch == 0x00 || ch == 0x20 || styles_[attr].invisible) return blank_looks_[attr];
  return static_cast<Look>(ch << 8 | attr);
}

bool Screen::blank_shown(Look look) const { return style_ >= 0 && blank_looks_[style_] == look; }

// The look an erase leaves in the style in force, or kUnknown.
Screen::Look Screen::erased_look() const {
  if (style_ < 0) return kUnknown;
  const CellStyle& s = styles_[style_];
  if (s.reverse || s.underline) return kUnknown;
  if (caps_.back_colour_erase || s.bg < 0) return blank_looks_[style_];
  return kUnknown;
}

// The cursor stays; past column 79 the border goes with the rest of the row.
void Screen::erase_line() {
  emit(caps_.el);
  if (columns_ > kColumns && cursor_row_ >= 0 && cursor_row_ < shown_rows_ &&
      cursor_col_ < kColumns)
    border_rows_dirty_ |= 1u << cursor_row_;
}

void Screen::put_cell(uint8_t ch, uint8_t attr, Look look) {
  if (blank(look)) {
    if (!blank_shown(look)) set_style(attr);
    out_text_ += ' ';
  } else {
    set_style(attr);
    out_text_.append(glyphs_[ch], static_cast<size_t>(glyphs_[ch][3]));
  }
  if (++cursor_col_ >= columns_) cursor_row_ = cursor_col_ = -1;  // at the margin: not known
}

void Screen::clear_all(int attr) {
  set_style(attr);
  emit(caps_.clear);
  cursor_row_ = cursor_col_ = caps_.clear.empty() ? -1 : 0;
  Look look = caps_.clear.empty() ? kUnknown : erased_look();  // without a clear, all is sent
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) row_[r]->shown[c] = look;
    row_[r]->known = false;
    row_[r]->cost = kRowStartCost;
  }
  border_look_ = look;
  border_rows_dirty_ = 0;
}

// ---- Moving rows ----------------------------------------------------------------

// Rows top-bottom move by `by` (up when positive): deleting lines at one end
// of the band and inserting as many at the other leaves every row outside
// the band where it was. The inserted rows are blank as an erase leaves them.
void Screen::scroll_band(int top, int bottom, int by) {
  int n = by > 0 ? by : -by;
  move_to(by > 0 ? top : bottom - n + 1, 0);
  for (int i = 0; i < n; ++i) emit(caps_.dl1);
  move_to(by > 0 ? bottom - n + 1 : top, 0);
  for (int i = 0; i < n; ++i) emit(caps_.il1);
  cursor_col_ = -1;  // some terminals return to the margin, some do not
  Look blank = erased_look();
  // The rows' records turn with them: those deleted come back as the inserted ones.
  Row* was[kRows];
  int height = bottom - top + 1;
  for (int r = top; r <= bottom; ++r) was[r] = row_[r];
  for (int r = top; r <= bottom; ++r) row_[r] = was[top + (r - top + by + height) % height];
  for (int i = 0; i < n; ++i) {
    int r = by > 0 ? bottom - i : top + i;
    for (int c = 0; c < kColumns; ++c) row_[r]->shown[c] = blank;
    row_[r]->known = false;
    row_[r]->cost = kRowStartCost;
    border_rows_dirty_ |= 1u << r;  // an inserted line is blank past column 79 too
  }
}

// Finds the band of rows that changed and, when moving it up or down costs
// fewer bytes than drawing its rows, moves it. Returns the band's rows.
uint32_t Screen::scroll_rows(const uint8_t* cells, const uint64_t* hashes) {
  if (caps_.dl1.empty() || caps_.il1.empty()) return 0;
  auto was = [&](int r, int from) { return row_[from]->known && hashes[r] == row_[from]->hash; };
  int top = 0, bottom = shown_rows_ - 1;
  while (top < shown_rows_ && was(top, top)) ++top;
  while (bottom > top && was(bottom, bottom)) --bottom;
  if (bottom - top < 2) return 0;
  // A row's cost is that of the row it was last sent as, where it was sent
  // (nearest first); only a row new to the terminal is counted.
  int cost[kRows];
  int best = 0;
  for (int r = top; r <= bottom; ++r) {
    int from = -1;
    for (int d = 0; d <= bottom - top && from < 0; ++d) {
      if (r + d <= bottom && was(r, r + d))
        from = r + d;
      else if (d != 0 && r - d >= top && was(r, r - d))
        from = r - d;
    }
    cost[r] = from >= 0 ? row_[from]->cost : row_cost(cells + r * kColumns * 2);
    if (!was(r, r)) best += cost[r];
  }
  int best_by = 0;
  // Each of the n inserted rows costs at least a row start: past that no move can win.
  for (int n = 1; n <= bottom - top && kScrollCost + n * kRowStartCost < best; ++n) {
    for (int by : {n, -n}) {
      int total = kScrollCost;
      for (int r = top; r <= bottom && total < best; ++r) {
        int from = r + by;
        if (from < top || from > bottom || !was(r, from)) total += cost[r];
      }
      if (total < best) {
        best = total;
        best_by = by;
      }
    }
  }
  if (best_by == 0) return 0;
  // Inserted lines come up in the background in force: that of the first
  // row that will be drawn into them, where it ends blank.
  int inserted = best_by > 0 ? bottom - best_by + 1 : top;
  const uint8_t* end = cells + (inserted * kColumns + kColumns - 1) * 2;
  Look end_look = look_of(end[0], end[1]);
  if (blank(end_look) && !blank_shown(end_look)) set_style(end[1]);
  scroll_band(top, bottom, best_by);
  return ((1u << (bottom + 1)) - 1) & ~((1u << top) - 1);
}

// Most rows change and the whole screen becomes one blank, as erasing leaves it.
bool Screen::uniform_blank(const uint8_t* cells, uint32_t rows) const {
  if (__builtin_popcount(rows) <= shown_rows_ / 2 || caps_.clear.empty()) return false;
  Look look = look_of(cells[0], cells[1]);
  if (!blank(look) || (!caps_.back_colour_erase && styles_[cells[1]].bg >= 0)) return false;
  for (int i = shown_rows_ * kColumns - 1; i > 0; --i)
    if (look_of(cells[2 * i], cells[2 * i + 1]) != look) return false;
  return true;
}

// ---- Drawing the cells ----------------------------------------------------------

// Sends the cells of a row that differ from what the terminal shows. A
// blank end of the row goes as one erase where the terminal erases in the
// row's colour; short gaps between changed cells are written over, not
// jumped.
void Screen::draw_row(int row, const uint8_t* cells, const Look* looks) {
  Look* shown = row_[row]->shown;
  int tail = kColumns;
  Look last = looks[kColumns - 1];
  const CellStyle& last_style = styles_[cells[2 * (kColumns - 1) + 1]];
  bool erasable =
      blank(last) && !caps_.el.empty() && (caps_.back_colour_erase || last_style.bg < 0);
  if (erasable) {
    tail = kColumns - 1;
    while (tail > 0 && looks[tail - 1] == last) --tail;
  }
  bool bottom_right = row == rows_ - 1 && columns_ == kColumns && !caps_.last_cell;
  for (int c = 0; c < tail; ++c) {
    if (looks[c] == shown[c]) continue;
    if (bottom_right && c == kColumns - 1) break;  // writing it would scroll the terminal
    if (cursor_row_ == row && cursor_col_ >= 0 && cursor_col_ < c && c - cursor_col_ <= 4) {
      bool over = true;  // the gap's cells can be written again as they are
      for (int g = cursor_col_; g < c && over; ++g) {
        uint8_t attr = cells[2 * g + 1];
        over = blank(looks[g]) ? blank_shown(looks[g]) : attr == style_;
      }
      for (int g = cursor_col_; over && g < c; ++g)
        put_cell(cells[2 * g], cells[2 * g + 1], looks[g]);
    }
    move_to(row, c);
    put_cell(cells[2 * c], cells[2 * c + 1], looks[c]);
    shown[c] = looks[c];
  }
  if (tail == kColumns) return;
  int first = tail;
  while (first < kColumns && shown[first] == last) ++first;
  if (first == kColumns) return;
  if (cursor_row_ == row && cursor_col_ >= tail && cursor_col_ < first) first = cursor_col_;
  move_to(row, first);
  if (kColumns - first >= 3) {
    if (!blank_shown(last)) set_style(cells[2 * (kColumns - 1) + 1]);
    erase_line();
  } else {
    for (int c = first; c < kColumns; ++c) {
      if (bottom_right && c == kColumns - 1) break;
      put_cell(cells[2 * c], cells[2 * c + 1], looks[c]);
    }
  }
  for (int c = first; c < kColumns; ++c) shown[c] = last;
}

// The border colour on the terminal's cells past the 80 x 25 of the screen.
void Screen::paint_border(uint8_t border) {
  if (rows_ <= shown_rows_ && columns_ <= kColumns) return;
  int attr = palette_ == Palette::mono ? kPlain : (border & 15) << 4;
  Look look = blank_looks_[attr];
  uint32_t dirty = look == border_look_ ? border_rows_dirty_ : (1u << shown_rows_) - 1;
  border_rows_dirty_ = 0;
  bool all = look != border_look_;
  border_look_ = look;
  if (dirty == 0 && !all) return;
  bool erase = !caps_.el.empty() && (caps_.back_colour_erase || styles_[attr].bg < 0);
  auto blank_to_end = [&](int row, int col) {
    move_to(row, col);
    set_style(attr);
    if (erase) {
      erase_line();
    } else {
      for (int c = col; c < columns_; ++c) {
        if (row == rows_ - 1 && c == columns_ - 1 && !caps_.last_cell) break;
        out_text_ += ' ';
      }
      cursor_row_ = cursor_col_ = -1;
    }
  };
  if (columns_ > kColumns)
    for (int r = 0; r < shown_rows_; ++r)
      if (dirty & (1u << r)) blank_to_end(r, kColumns);
  if (!all || rows_ <= shown_rows_) return;
  if (erase && !caps_.ed.empty()) {
    move_to(shown_rows_, 0);
    set_style(attr);
    emit(caps_.ed);
  } else {
    for (int r = shown_rows_; r < rows_; ++r) blank_to_end(r, 0);
  }
}

void Screen::show_too_small(int rows, int columns) {
  if (!too_small_) {
    style_ = -1;
    clear_all(kPlain);
    char line[160];
    snprintf(line, sizeof line, "This terminal is %d x %d; the viewer needs %d x %d.", columns,
             rows, kColumns, kFewestRows);
    out_text_.append(line, strnlen(line, static_cast<size_t>(columns)));
    if (rows > 1) {
      cursor_row_ = -1;
      move_to(1, 0);
      const char more[] = "Enlarge it to see the document.";
      out_text_.append(more, strnlen(more, static_cast<size_t>(columns)));
    }
    cursor_row_ = cursor_col_ = -1;
    too_small_ = true;
  }
  if (cursor_visible_ != 0) emit(caps_.civis);
  cursor_visible_ = 0;
}

void Screen::show_cursor(const pc::ScreenView& view) {
  bool visible = !(view.cursor_start & 0x20) && view.cursor_row >= top_ &&
                 view.cursor_row < top_ + shown_rows_ && view.cursor_col < kColumns;
  if (visible) {
    move_to(view.cursor_row - top_, view.cursor_col);
    if (cursor_visible_ != 1) emit(caps_.cnorm);
  } else if (cursor_visible_ != 0) {
    emit(caps_.civis);
  }
  cursor_visible_ = visible ? 1 : 0;
}

void Screen::show(const pc::ScreenView& view) {
  if (!screen_) return;
  if (!modes_known_) output_modes();
  if (rows_ < kFewestRows || columns_ < kColumns) {
    show_too_small(rows_, columns_);
    repaint_ = true;
    send();
    return;
  }
  if (too_small_) {
    too_small_ = false;
    repaint_ = true;
  }
  bool on_screen =
      !(view.cursor_start & 0x20) && view.cursor_row < kRows && view.cursor_col < kColumns;
  int shown_rows = rows_ < kRows ? rows_ : kRows;
  int top = window_top(shown_rows, on_screen, view.cursor_row);
  if (top != top_ || shown_rows != shown_rows_) {  // the window moved: every row anew
    top_ = top;
    shown_rows_ = shown_rows;
    repaint_ = true;
  }
  bool hidden = !on_screen || view.cursor_row >= top_ + shown_rows_;
  if (hidden && cursor_visible_ != 0) {  // hidden before the cells change under it
    emit(caps_.civis);
    cursor_visible_ = 0;
  }

  // Rows are compared by their bytes with those last sent; rows the
  // program did not write are as they were sent.
  // The rows in view: the model's from top_ on, at the terminal's rows from 0.
  const uint32_t all_rows = (1u << shown_rows_) - 1;
  uint32_t rows = repaint_ ? all_rows : (view.changed_rows >> top_) & all_rows;
  uint64_t hashes[kRows];
  const uint8_t* cells = view.cells + top_ * kColumns * 2;
  for (int r = 0; r < shown_rows_; ++r)
    hashes[r] = (rows & (1u << r)) ? row_hash(cells + r * kColumns * 2) : row_[r]->hash;

  if (repaint_) {
    // The screen starts blank in its commonest blank, where erasing takes it.
    int count[17] = {}, attr_of[17] = {};
    for (int i = 0; i < shown_rows_ * kColumns; ++i) {
      Look look = look_of(cells[2 * i], cells[2 * i + 1]);
      if (!blank(look)) continue;
      int key = look;  // 1 + the background colour
      if (count[key]++ == 0) attr_of[key] = cells[2 * i + 1];
    }
    int commonest = 0;
    for (int key = 1; key < 17; ++key)
      if (count[key] > count[commonest]) commonest = key;
    emit(
        with_parameters(caps_.csr, 0, rows_ - 1));  // as ncurses, with its one-cell screen, did not
    clear_all(caps_.back_colour_erase && count[commonest] ? attr_of[commonest] : kPlain);
    repaint_ = false;
  } else if (uniform_blank(cells, rows)) {
    clear_all(cells[1]);  // one erase does it all
  } else if (rows != 0) {
    rows |= scroll_rows(cells, hashes);
  }
  for (int r = 0; r < shown_rows_; ++r) {
    if (!(rows & (1u << r))) continue;
    const uint8_t* row = cells + r * kColumns * 2;
    if (row_[r]->known && hashes[r] == row_[r]->hash &&
        std::memcmp(row_[r]->sent, row, sizeof row_[r]->sent) == 0)
      continue;
    Look looks[kColumns];
    int cost = kRowStartCost;
    for (int c = 0; c < kColumns; ++c) {
      looks[c] = look_of(row[2 * c], row[2 * c + 1]);
      cost += !blank(looks[c]);
    }
    row_[r]->cost = cost;
    draw_row(r, row, looks);
    std::memcpy(row_[r]->sent, row, sizeof row_[r]->sent);
    row_[r]->hash = hashes[r];
    row_[r]->known = true;
  }
  paint_border(view.border & 15);
  if (bell_due_) emit(caps_.bel);
  bell_due_ = false;
  show_cursor(view);
  send();
}

}  // namespace frontend
