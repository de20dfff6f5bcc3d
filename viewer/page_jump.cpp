// The page-number jump: a digit opens the page prompt.
#include "viewer.h"

namespace viewer {

// Until the prompt exists: an ordinary character draws nothing and moves
// next_line 24 lines back, not below 0.
uint16_t page_jump(uint8_t c) {
  (void)c;
  int16_t back = int16_t(vars().next_line - 24);
  vars().next_line = back < 0 ? 0 : uint16_t(back);
  return vars().next_line;
}
void show_page_prompt() {}
uint16_t parse_page_number() { return vars().top_line; }
uint16_t page_to_line(uint16_t page) { return clamp_top_line(uint16_t(uint8_t(page - 1) * 24)); }

}  // namespace viewer
