// PC text attributes as terminal styles: 16 colours, 8 colours with bold for
// bright foregrounds, and the monochrome adapter's styles.
#include <gtest/gtest.h>

#include "attributes.h"

namespace {

using frontend::CellStyle;
using frontend::Palette;
using frontend::style_of;

// Terminal colours: black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7.
TEST(TerminalStyles, PcColoursBecomeTerminalColours) {
  const short expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc)
    EXPECT_EQ(frontend::terminal_colour(static_cast<uint8_t>(pc)), expected[pc]) << pc;
}

CellStyle colours(short fg, short bg, bool bold = false) {
  CellStyle s;
  s.fg = fg;
  s.bg = bg;
  s.bold = bold;
  return s;
}

CellStyle mono(bool bold, bool reverse, bool underline, bool invisible = false) {
  CellStyle s;
  s.bold = bold;
  s.reverse = reverse;
  s.underline = underline;
  s.invisible = invisible;
  return s;
}

TEST(TerminalStyles, AttributesOnEachPalette) {
  struct Case {
    uint8_t attr;
    Palette palette;
    CellStyle style;
  };
  const Case cases[] = {
      // 16 colours: both nibbles as they are; bit 7 is a bright background.
      {0x1F, Palette::sixteen, colours(15, 4)},
      {0x4E, Palette::sixteen, colours(11, 1)},
      {0x07, Palette::sixteen, colours(7, 0)},
      {0xF0, Palette::sixteen, colours(0, 15)},
      {0x5E, Palette::sixteen, colours(11, 5)},
      // 8 colours: a bright foreground is bold, a bright background is its dark colour.
      {0x1F, Palette::eight, colours(7, 4, true)},
      {0x4E, Palette::eight, colours(3, 1, true)},
      {0x17, Palette::eight, colours(7, 4)},
      {0xF0, Palette::eight, colours(0, 7)},
      {0xC9, Palette::eight, colours(4, 1, true)},
      // Monochrome: normal, intensified, underlined, reverse, invisible.
      {0x07, Palette::mono, mono(false, false, false)},
      {0x0F, Palette::mono, mono(true, false, false)},
      {0x70, Palette::mono, mono(false, true, false)},
      {0xF0, Palette::mono, mono(false, true, false)},
      {0x78, Palette::mono, mono(true, true, false)},
      {0x01, Palette::mono, mono(false, false, true)},
      {0x09, Palette::mono, mono(true, false, true)},
      {0x4E, Palette::mono, mono(true, false, false)},
      {0x20, Palette::mono, mono(false, false, false)},
      {0x00, Palette::mono, mono(false, false, false, true)},
      {0x88, Palette::mono, mono(false, false, false, true)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(style_of(c.attr, c.palette), c.style)
        << "attribute 0x" << std::hex << int(c.attr) << " palette " << int(c.palette);
}

}  // namespace
