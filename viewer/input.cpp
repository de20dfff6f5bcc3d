// Keyboard and mouse input: every key and mouse action as one KeyCode.
#include "viewer.h"

namespace viewer {

void init_mouse() {}
KeyCode read_key() { return 0x071B; }

}  // namespace viewer
