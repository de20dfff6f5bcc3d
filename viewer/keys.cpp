// Key dispatch and navigation: one key event, and the wanted top line of each move.
#include "viewer.h"

namespace viewer {

bool handle_key() { return true; }
void clear_match() {}
uint16_t page_down() { return 0; }
uint16_t page_up() { return 0; }
uint16_t line_up() { return 0; }
uint16_t line_down() { return 0; }
uint16_t clamp_top_line(uint16_t wanted) { return wanted; }

}  // namespace viewer
