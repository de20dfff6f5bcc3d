// The match highlight: the matched cells repainted in the highlight attribute.
#include "viewer.h"

namespace viewer {

// Sets the match's screen column and, while a match is shown, writes the
// highlight attribute (status_attr with bit 3 on colour, 0xF0 on monochrome)
// into the attribute bytes of its cells, one per pattern character. The
// characters are left alone; the cells run on linearly past column 79.
void highlight_match() {
  Variables& v = vars();
  uint16_t offset = match_row_offset();
  match_screen_column();
  offset = uint16_t(offset + 2 * v.match_screen_col + 1);
  if (v.match_shown != 1) return;
  uint8_t attr = v.video_segment == kColourSegment ? uint8_t(header().status_attr | 0x08) : 0xF0;
  for (uint8_t i = v.find_field.count; i != 0; --i, offset = uint16_t(offset + 2))
    video_store_byte(v.video_segment, offset, attr);
}

// Byte offset in video memory of the first cell of the match row.
uint16_t match_row_offset() { return uint16_t(vars().match_row * kRowBytes); }

// match_col as a screen column: each tab before the match takes 8 cells, each
// marker byte none (the tab test first; 8-bit arithmetic).
void match_screen_column() {
  Variables& v = vars();
  uint16_t text = uint16_t(find_line_record(uint16_t(v.search_from + 1)) + 1);
  uint8_t col = v.match_col;
  for (uint8_t i = 0; i != v.match_col; ++i) {
    uint8_t b = byte_at(uint16_t(text + i));
    if (b == 0x09)
      col = uint8_t(col + 7);
    else if (colour_marker_of(b) != kColourMarkers)
      col = uint8_t(col - 1);
  }
  v.match_screen_col = col;
}

}  // namespace viewer
