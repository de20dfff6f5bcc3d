// The help box: F1 shows it in the top-left corner until ESC or the right button.
#include "viewer.h"

namespace viewer {

// Blanks rows 0-16, columns 0-40 in the window attribute (the third marker's
// on colour, 0x0F on monochrome), writes the help text through standard
// output from the top-left corner and waits for a code whose low byte is
// ESC's. Hands back 0 with restore_view set, so the page on show comes back.
uint16_t show_help() {
  Variables& v = vars();
  uint8_t attr = v.video_segment == kColourSegment ? header().colour_markers[2].attr : 0x0F;
  bios_scroll_up(0, attr, 0, 0, 16, 40);
  set_cursor(0, 0);
  write_stdout(offset_of(image().help_text), kHelpTextSize);
  while (uint8_t(read_key()) != kKeyEsc) {
  }
  v.restore_view = 1;
  return 0;
}

}  // namespace viewer
