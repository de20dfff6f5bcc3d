// Keyboard and mouse input: every key and mouse action as one KeyCode.
#include "viewer.h"

namespace viewer {

// Resets the mouse driver; when it answers, notes the mouse and drops the
// motion counted before start-up.
void init_mouse() {
  if (mouse_reset() == 0xFFFF) {
    vars().mouse_present = 1;
    mouse_motion();
  }
}

// Polls until something comes: a waiting key first (0x07 high byte for a
// character, 0 high byte for the code behind an extended key's 0), then the
// left button (Up while held, else PgDn), the right button (ESC's code), and
// vertical motion of more than 10 counts (Down or Up).
KeyCode read_key() {
  for (;;) {
    if (dos_input_status()) {
      uint8_t c = dos_read_char_direct();
      if (c) return KeyCode(0x0700 | c);
      return dos_read_char_direct();
    }
    if (vars().mouse_present != 1) continue;
    MouseButtons left = mouse_button_press(0);
    if (left.count) return (left.status & 1) ? kKeyUp : kKeyPgDn;
    if (mouse_button_press(1).count) return kKeyEsc;
    int16_t moved = mouse_motion().vertical;
    if (moved > 10) return kKeyDown;
    if (moved < -10) return kKeyUp;
  }
}

}  // namespace viewer
