// PC text attributes as terminal styles.
//
// A colour attribute holds the background in its high nibble and the
// foreground in its low nibble; blinking is off, so bit 7 is a bright
// background. A monochrome attribute is read as the monochrome adapter reads
// it: normal, intensified, underlined, reverse or invisible.
#pragma once
#include <cstdint>

namespace frontend {

// What the terminal can show.
enum class Palette {
  sixteen,  // 16 foreground and 16 background colours
  eight,    // 8 colours; a bright foreground is bold, a bright background plain
  mono,     // no colours: the monochrome adapter's styles
};

// How one cell looks on the terminal.
struct CellStyle {
  short fg = -1, bg = -1;  // terminal colour numbers (0-15); -1 under Palette::mono
  bool bold = false;       // intensified
  bool reverse = false;    // dark on light
  bool underline = false;  // monochrome foreground 1
  bool invisible = false;  // the character is not shown: a blank cell
  bool operator==(const CellStyle&) const = default;
};

// The terminal colour number (red 1, green 2, blue 4, bright 8) of a PC
// colour number (blue 1, green 2, red 4, intensity 8).
short terminal_colour(uint8_t pc_colour);

// The style of a cell with attribute `attr`.
CellStyle style_of(uint8_t attr, Palette palette);

}  // namespace frontend
