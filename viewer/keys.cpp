// Key dispatch and navigation: one key event, and the wanted top line of each move.
#include "viewer.h"

namespace viewer {

// ---- One key event ---------------------------------------------------------

// Reads a key, lets command_key act on it, then runs a search or dispatches
// the value handed back: ESC's code ends the run, pause mode shows the next
// page (or ends the run behind the last), navigation moves the view, and any
// other value draws the page on show again after an overlay or else draws
// nothing (an ordinary character then goes to page_jump). Every value stored
// in next_line is a line of the document; 0xFFFF stands for line 0.
bool handle_key() {
  Variables& v = vars();
  v.redraw = 1;
  CommandResult command = command_key(read_key());
  uint16_t line;
  if (command.search) {
    line = search_lines().line;
  } else {
    KeyCode key = command.value;
    clear_match();
    if (uint8_t(key) == kKeyEsc) return true;
    if (v.pause_mode == 1) {
      if (v.next_line >= header().line_count) exit_viewer();
      line = page_down();
    } else {
      switch (key) {
        case kKeyPgDn:
          line = page_down();
          break;
        case kKeyPgUp:
          line = page_up();
          break;
        case kKeyUp:
          line = line_up();
          break;
        case kKeyDown:
          line = line_down();
          break;
        case kKeyHome:
          line = 0;
          break;
        case kKeyEnd:
          line = clamp_top_line(uint16_t(header().line_count - kTextRows));
          break;
        default:
          line = v.top_line;
          if (v.restore_view == 1) {
            v.restore_view = 0;
          } else {
            v.redraw = 0;
            if (key >> 8) line = page_jump(uint8_t(key));
          }
      }
    }
  }
  v.next_line = line == 0xFFFF ? 0 : line;
  return false;
}

// Forgets the match: row, column, the wrap bound and the shown flag.
void clear_match() {
  Variables& v = vars();
  v.match_row = 0;
  v.match_col = 0;
  v.wrap_to = 0;
  v.match_shown = 0;
}

// ---- Wanted top lines --------------------------------------------------------

// PgDn: the line after the page on show.
uint16_t page_down() { return clamp_top_line(vars().next_line); }

// PgUp: 0 when next_line - 24 is 0 or below, else next_line - 48.
uint16_t page_up() {
  uint16_t n = vars().next_line;
  if (int16_t(n - kTextRows) <= 0) return 0;
  return clamp_top_line(uint16_t(n - 2 * kTextRows));
}

// Up: one line above the top line.
uint16_t line_up() { return clamp_top_line(uint16_t(vars().top_line - 1)); }

// Down: one line further on than the page before next_line.
uint16_t line_down() { return clamp_top_line(uint16_t(vars().next_line - (kTextRows - 1))); }

// Signed: at or past line_count the page on show stays, below 0 gives 0.
uint16_t clamp_top_line(uint16_t wanted) {
  if (int16_t(wanted) >= int16_t(header().line_count)) return vars().top_line;
  if (int16_t(wanted) < 0) return 0;
  return wanted;
}

}  // namespace viewer
