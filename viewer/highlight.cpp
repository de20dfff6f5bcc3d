// The match highlight: the matched cells repainted in the highlight attribute.
#include "viewer.h"

namespace viewer {

void highlight_match() {}
uint16_t match_row_offset() { return uint16_t(vars().match_row * 160); }
void match_screen_column() {}

}  // namespace viewer
