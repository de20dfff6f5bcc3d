// The page-number jump: a digit opens the page prompt on the status line.
#include "viewer.h"

namespace viewer {

// A digit opens the prompt (the digit itself is no part of the number); an
// accepted entry becomes the next page to draw. Any other character, and a
// prompt left with ESC, move next_line 24 lines back (not below 0) and draw
// nothing. The status line is drawn again and the cursor hidden either way.
uint16_t page_jump(uint8_t c) {
  Variables& v = vars();
  bool jumped = false;
  if (uint8_t(c - '0') <= 9) {
    restore_cursor_shape();
    show_page_prompt();
    if (read_input_field(v.page_field) == InputEnd::accepted) {
      v.next_line = parse_page_number();
      jumped = true;
    }
  }
  if (!jumped) {
    int16_t back = int16_t(v.next_line - kTextRows);
    v.next_line = back < 0 ? 0 : uint16_t(back);
  }
  draw_status_line();
  hide_cursor();
  if (jumped) v.redraw = 1;
  return v.next_line;
}

// " Page:     " at row 24, column 44; the cursor then waits at column 51.
void show_page_prompt() {
  DocumentImage& im = image();
  set_cursor(kStatusRow, 44);
  write_stdout(offset_of(im.page_prompt), im.page_prompt_length);
  set_cursor(kStatusRow, 51);
}

// The typed digits as a page number, last digit first, to its first line;
// an empty entry keeps the page on show.
uint16_t parse_page_number() {
  Variables& v = vars();
  const PageField& f = v.page_field;
  if (f.count == 0) return v.top_line;
  v.page_number = 0;
  v.digit_weight = 1;
  for (uint8_t i = f.count; i != 0; --i) {
    v.page_number = uint16_t(v.page_number + uint16_t(f.chars[i - 1] - '0') * v.digit_weight);
    v.digit_weight = uint16_t(v.digit_weight * 10);
  }
  return page_to_line(v.page_number);
}

// Page p (from 1, taken modulo 256) to its first line, kept in the document.
uint16_t page_to_line(uint16_t page) {
  return clamp_top_line(uint16_t(uint8_t(page - 1) * kTextRows));
}

}  // namespace viewer
