// The frame: start-up, display set-up, the main loop and every end of a run.
#include "viewer.h"

namespace viewer {

// ---- Entry, start-up and the main loop -------------------------------------

// Start-up, then one turn per key event (draw when due, paint the match, take
// a key), then the ordinary exit: BIOS clear, status line, full fill.
void viewer_main() {
  Variables& v = vars();
  init_mouse();
  CursorInfo cursor = bios_read_cursor();
  v.saved_cursor_start = cursor.start;
  v.saved_cursor_end = cursor.end;
  init_screen();
  do {
    if (v.redraw == 1) {
      v.top_line = v.next_line;
      if (v.direct_video)
        draw_page_direct();
      else
        draw_page_stdout();
    }
    highlight_match();
  } while (!handle_key());
  clear_screen_bios();
  draw_status_line();
  exit_viewer();
}

// Hides the cursor, chooses the display, reads the switch (which may end the
// run), clears the screen in the page attribute and draws the status line.
void init_screen() {
  Variables& v = vars();
  hide_cursor();
  detect_display();
  parse_switch();
  if (v.video_segment == kColourSegment) {
    v.page_attr = header().normal_attr;
    fill_video_memory();
  } else {
    clear_screen_bios();
  }
  draw_initial_status();
}

// ---- Display detection -----------------------------------------------------

// video_segment from the EGA answer; without one, from equipment bits 4-5.
void detect_display() {
  EgaAnswer ega = probe_ega();
  bool mono = ega.answered ? ega.mode_byte != 0 : ((bios_equipment() >> 4) & 3) == 3;
  vars().video_segment = mono ? kMonoSegment : kColourSegment;
}

// Asks for EGA information with 0x0010; anything else coming back is an answer.
EgaAnswer probe_ega() {
  uint16_t bx = bios_ega_info(0x0010);
  return {bx != 0x0010, uint8_t(bx >> 8)};
}

// ---- Screen fills ----------------------------------------------------------

// One retrace wait, 8,192 blanks in page_attr, border from its background,
// then 80 x 25 text with blinking off on the mode-control register.
void fill_video_memory() {
  Variables& v = vars();
  wait_retrace();
  video_fill(v.video_segment, 0, ' ', v.page_attr, kFullFillCells);
  bios_set_border(uint8_t(v.page_attr >> 4));
  port_out(0x3D8, 0x09);
}

// Rows 0-24, columns 0-79 blanked in page_attr through the BIOS.
void clear_screen_bios() { bios_scroll_up(0, vars().page_attr, 0, 0, kStatusRow, kLastColumn); }

// ---- Ends of a run ---------------------------------------------------------

// The final fill in 0x07, then the end of the run.
void exit_viewer() {
  vars().page_attr = 0x07;
  fill_video_memory();
  terminate_viewer();
}

// Restores the cursor shape saved at start-up and ends with the exit code.
void terminate_viewer(uint8_t exit_code) {
  restore_cursor_shape();
  dos_exit(exit_code);
}

// ---- Cursor and retrace ----------------------------------------------------

// The hidden shape: start byte 0x20, end byte 0.
void hide_cursor() { bios_set_cursor_shape(0x20, 0x00); }

// The shape saved at start-up.
void restore_cursor_shape() {
  bios_set_cursor_shape(vars().saved_cursor_start, vars().saved_cursor_end);
}

// Moves the cursor of display page 0; nothing else changes.
void set_cursor(uint8_t row, uint8_t col) { bios_set_cursor(row, col); }

// Returns once port 0x3DA reads the vertical retrace bit (at once during one).
void wait_retrace() {
  while (!(port_in(0x3DA) & 0x08)) {
  }
}

}  // namespace viewer
