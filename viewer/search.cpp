// Search and chapter jump: the scan over the lines for the pattern of the find field.
#include "viewer.h"

namespace viewer {

// ---- Comparing ---------------------------------------------------------------

// Column of the pattern's first occurrence in a line's text, or -1; the
// pattern never reaches past the line's end, and an empty one matches nothing.
static int16_t find_in_line(RecordText line) {
  const FindField& f = vars().find_field;
  const uint8_t m = f.count;
  if (m == 0) return -1;
  for (uint16_t i = 0; uint16_t(i + m) <= line.length; ++i) {
    uint8_t k = 0;
    while (k < m && fold_letter(byte_at(uint16_t(line.text + i + k))) == fold_letter(f.chars[k]))
      ++k;
    if (k == m) return int16_t(i);
  }
  return -1;
}

// ---- The search --------------------------------------------------------------

// Scans the lines after search_from up to the 1-based bound search_to and,
// when nothing matched and a wrap is allowed, lines 1 to wrap_to - 1. A match
// makes its page the next to draw; otherwise the bell sounds, the match is
// forgotten and the page on show (after F2/F3: from top_line - 1) comes back.
SearchResult search_lines() {
  Variables& v = vars();
  for (;;) {
    uint16_t n = uint16_t(v.search_from + 2);  // 1-based number of the pass's first line
    if (n <= v.search_to) {
      uint16_t record = find_line_record(n);
      for (; n <= v.search_to; n = uint16_t(n + 1)) {
        RecordText line = take_record_length(record);
        int16_t col = find_in_line(line);
        if (col >= 0) {
          uint16_t l = uint16_t(n - 1);
          v.match_col = uint8_t(col);
          v.search_from = l;
          uint16_t top = uint16_t(l - l % v.page_lines);  // the page that holds the match
          v.match_row = uint8_t(l - top);
          set_cursor(v.match_row, v.match_col);
          v.match_shown = 1;
          v.chapter_search = 0;
          return {false, top};
        }
        record = uint16_t(line.text + line.length);
      }
    }
    if (!v.wrap_allowed) break;
    v.search_from = 0;
    v.wrap_allowed = 0;
    v.search_to = v.wrap_to;
  }
  dos_put_char(0x07);
  clear_match();
  uint16_t line = v.top_line;
  if (v.chapter_search) {
    v.chapter_search = 0;
    line = uint16_t(line - 1);
  }
  return {true, line};
}

// F2 and F3: the one-byte pattern `mark`, and the top line moved to the
// line below the shown match (below the top line when none is shown), or
// to line 0 past the end.
void start_chapter_search(uint8_t mark) {
  Variables& v = vars();
  v.chapter_search = 1;
  v.find_field.count = 1;
  v.find_field.chars[0] = mark;
  uint16_t t = uint16_t(v.top_line + v.match_row + 1);
  if (t >= header().line_count) t = 0;
  v.wrap_to = t;
  v.top_line = t;
}

}  // namespace viewer
