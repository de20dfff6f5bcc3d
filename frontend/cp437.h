// Code page 437 as the terminal shows it: every byte of a screen cell as its
// glyph in a UTF-8 locale, or as an ASCII stand-in elsewhere; and typed
// characters back to their code page 437 byte.
#pragma once
#include <cstdint>

namespace frontend {

// The glyph of a cell's character byte; 0x00 is a blank cell.
char32_t cp437_glyph(uint8_t byte);

// The nearest plain ASCII character (0x20-0x7E) to a cell's character byte.
char ascii_stand_in(uint8_t byte);

// The code page 437 byte of a typed character, or -1 when it has none.
// Only characters from 0x20 up are looked up; the controls are keys of their own.
int cp437_byte_of(char32_t glyph);

}  // namespace frontend
