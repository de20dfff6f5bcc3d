// Page drawing, into video memory or through standard output, and the status line.
#include "viewer.h"

namespace viewer {

// ---- The text area ---------------------------------------------------------

// Under /c (no_retrace_wait 0) the drawing into video memory waits for the
// vertical retrace: before it blanks the text area and before each character
// cell of a line (the blanks of a tab excepted).
static void wait_retrace_if_asked() {
  if (vars().no_retrace_wait == 0) wait_retrace();
}

// Rows 0-23 blanked: directly with 0x00 in normal_attr (after one retrace
// wait under /c), or through the BIOS with blanks in page_attr.
void clear_text_area() {
  Variables& v = vars();
  if (v.direct_video) {
    wait_retrace_if_asked();
    video_fill(v.video_segment, 0, 0x00, header().normal_attr, kTextCells);
  } else {
    bios_scroll_up(0, v.page_attr, 0, 0, kTextRows - 1, kLastColumn);
  }
}

// Lines of the page that starts at next_line: `full`, or what remains.
static uint16_t page_length(uint16_t full) {
  uint16_t next = vars().next_line, count = header().line_count;
  return uint16_t(next + full) <= count ? full : uint16_t(count - next);
}

// ---- Drawing into video memory ---------------------------------------------

// The markers in header order: of two with the same byte only the first acts.
uint8_t colour_marker_of(uint8_t b) {
  const ImageHeader& h = header();
  uint8_t i = 0;
  while (i != kColourMarkers && b != h.colour_markers[i].marker) ++i;
  return i;
}

// The page from next_line, each line from column 0 of its row, the attribute
// in force running on from line to line; next_line ends past the last line.
void draw_page_direct() {
  Variables& v = vars();
  clear_text_area();
  uint16_t record = find_line_record(uint16_t(v.next_line + 1));
  uint8_t attr = v.page_attr;
  uint16_t cell = 0;
  for (uint16_t lines = page_length(v.page_lines); lines != 0; --lines) {
    LineCellsResult r = draw_line_cells(record, cell, attr);
    attr = r.attr;
    record = r.next;
    cell = uint16_t(cell + kRowBytes);
    v.next_line = uint16_t(v.next_line + 1);
  }
}

// One record from the cell at byte offset `cell` of video memory on, without
// clipping: a tab is 8 blanks, a marker byte switches the attribute and takes
// no cell, every other byte is one cell (after a retrace wait under /c).
LineCellsResult draw_line_cells(uint16_t record, uint16_t cell, uint8_t attr) {
  Variables& v = vars();
  const ImageHeader& h = header();
  uint8_t length = byte_at(record);
  record = uint16_t(record + 1);
  for (; length != 0; --length, record = uint16_t(record + 1)) {
    uint8_t b = byte_at(record);
    if (b == 0x09) {
      video_fill(v.video_segment, cell, ' ', attr, 8);
      cell = uint16_t(cell + 16);
      continue;
    }
    uint8_t i = colour_marker_of(b);
    if (i != kColourMarkers) {
      uint8_t to = h.colour_markers[i].attr;
      attr = attr == to ? h.normal_attr : to;
      continue;
    }
    wait_retrace_if_asked();
    video_store_cell(v.video_segment, cell, b, attr);
    cell = uint16_t(cell + 2);
  }
  return {attr, record};
}

// ---- Drawing through standard output ---------------------------------------

// Status line, then the page from next_line through DOS: each line with its
// tabs expanded, CR LF behind it when its stored length is at most 79; the
// cursor ends on the match's row and column.
void draw_page_stdout() {
  Variables& v = vars();
  clear_text_area();
  draw_status_line();
  v.stdout_row = 0;
  set_cursor(v.stdout_row, 0);
  uint16_t lines = page_length(kTextRows);
  uint16_t record = find_line_record(uint16_t(v.next_line + 1));
  for (; lines != 0; --lines) {
    RecordText t = take_record_length(record);
    record = uint16_t(t.text + t.length);
    if (t.length != 0) write_stdout(kScratchOffset, expand_tabs(t.text, t.length).length);
    if (t.length <= kLastColumn) write_stdout(offset_of(v.crlf), 2);
    v.next_line = uint16_t(v.next_line + 1);
  }
  set_cursor(v.match_row, v.match_col);
}

// ---- The status line -------------------------------------------------------

// 79 bytes of `text` on row 24, columns 0-78, in status_attr through the
// BIOS, cell by cell; column 79 is never written, the cursor stays on 78.
void draw_status_text(uint16_t text) {
  Variables& v = vars();
  set_cursor(kStatusRow, 0);
  v.status_col = 0;
  for (;;) {
    bios_write_char_attr(byte_at(uint16_t(text + v.status_col)), header().status_attr);
    if (++v.status_col == kStatusTextSize) break;
    set_cursor(kStatusRow, v.status_col);
  }
}

// The status text, or the pause text in pause mode; the cursor left on 24,78.
void draw_initial_status() {
  DocumentImage& im = image();
  draw_status_text(offset_of(im.vars.pause_mode ? im.pause_status_text : im.status_text));
}

// The same, then the cursor to row 24, column 34.
void draw_status_line() {
  draw_initial_status();
  set_cursor(kStatusRow, 34);
}

}  // namespace viewer
