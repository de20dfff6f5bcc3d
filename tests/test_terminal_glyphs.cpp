// Code page 437 on the terminal: glyphs in a UTF-8 locale, ASCII stand-ins
// elsewhere, and typed characters back to their bytes.
#include <gtest/gtest.h>

#include "cp437.h"

namespace {

using frontend::ascii_stand_in;
using frontend::cp437_byte_of;
using frontend::cp437_glyph;

TEST(TerminalGlyphs, CellBytesShowAsTheirGlyphs) {
  const struct {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x20, U' '},      {0x41, U'A'},
      {0x7E, U'~'}, {0x7F, U'⌂'}, {0x82, U'é'}, {0xB3, U'│'}, {0xBA, U'║'},      {0xBF, U'┐'},
      {0xC0, U'└'}, {0xC3, U'├'}, {0xC4, U'─'}, {0xCD, U'═'}, {0xD9, U'┘'},      {0xDA, U'┌'},
      {0xDB, U'█'}, {0xE0, U'α'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (auto& c : cases) EXPECT_EQ(cp437_glyph(c.byte), c.glyph) << std::hex << int(c.byte);
}

TEST(TerminalGlyphs, StandInsArePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    char c = ascii_stand_in(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << std::hex << b;
  }
  const struct {
    uint8_t byte;
    char ascii;
  } cases[] = {{0x00, ' '}, {0x41, 'A'}, {0x18, '^'}, {0x19, 'v'}, {0xC4, '-'},
               {0xB3, '|'}, {0xDA, '+'}, {0xCD, '-'}, {0xBA, '|'}, {0x82, 'e'}};
  for (auto& c : cases) EXPECT_EQ(ascii_stand_in(c.byte), c.ascii) << std::hex << int(c.byte);
}

TEST(TerminalGlyphs, TypedCharactersFindTheirByte) {
  for (int b = 0x20; b < 0x100; ++b)
    EXPECT_EQ(cp437_byte_of(cp437_glyph(static_cast<uint8_t>(b))), b) << std::hex << b;
  EXPECT_EQ(cp437_byte_of(U'☺'), -1);  // the glyphs of control bytes are not typed keys
  EXPECT_EQ(cp437_byte_of(U'€'), -1);
}

}  // namespace
