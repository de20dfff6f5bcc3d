// PC text attributes as terminal styles.
#include "attributes.h"

namespace frontend {

short terminal_colour(uint8_t pc_colour) {
  uint8_t c = pc_colour & 0x0F;
  return static_cast<short>(((c & 1) << 2) | (c & 2) | ((c & 4) >> 2) | (c & 8));
}

CellStyle style_of(uint8_t attr, Palette palette) {
  CellStyle s;
  uint8_t fg = attr & 0x0F, bg = attr >> 4;
  switch (palette) {
    case Palette::sixteen:
      s.fg = terminal_colour(fg);
      s.bg = terminal_colour(bg);
      break;
    case Palette::eight:
      s.fg = terminal_colour(fg & 7);
      s.bg = terminal_colour(bg & 7);
      s.bold = (fg & 8) != 0;
      break;
    case Palette::mono:
      // Foreground 0 on background 7 is reverse; 0 on 0 shows nothing; any
      // other pair is normal text, underlined for foreground 1; bit 3
      // intensifies.
      if ((fg & 7) == 0 && (bg & 7) == 7) {
        s.reverse = true;
      } else if ((fg & 7) == 0 && (bg & 7) == 0) {
        s.invisible = true;
      } else {
        s.underline = (fg & 7) == 1;
      }
      s.bold = !s.invisible && (fg & 8) != 0;
      break;
  }
  return s;
}

}  // namespace frontend
