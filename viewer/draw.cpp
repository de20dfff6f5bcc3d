// Page drawing, into video memory or through standard output, and the status line.
#include "viewer.h"

namespace viewer {

void clear_text_area() {}
void draw_page_direct() {}
void draw_page_stdout() {}
LineCellsResult draw_line_cells(uint16_t record, uint16_t cell, uint8_t attr) {
  (void)cell;
  return {attr, uint16_t(record + 1 + byte_at(record))};
}
void draw_status_text(uint16_t text) { (void)text; }
void draw_status_line() {}
void draw_initial_status() {}
DosResult write_stdout(uint16_t buffer, uint16_t count) { return dos_write(1, buffer, count); }

}  // namespace viewer
