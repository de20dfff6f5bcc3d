// The line input field of the page and find prompts (an InputFieldOf<N>).
#include "viewer.h"

namespace viewer {

// Reads up to `places` (the field's maximum) characters into its `chars`
// until ENTER, ESC or a full field, echoing each accepted one (at least
// `lowest` compared signed, at most `highest` unsigned); backspace takes back
// the last. The count is stored at every end; places behind it keep what
// earlier input left there.
InputEnd read_characters(uint8_t* field) {
  const uint8_t places = field[0];
  uint8_t* const chars = field + 2;
  const uint8_t lowest = chars[places], highest = chars[places + 1];
  uint8_t* next = chars;
  uint8_t remaining = places;
  InputEnd end = InputEnd::accepted;
  for (;;) {
    uint8_t c = dos_read_char();
    if (c == kKeyBackspace) {
      if (remaining == places) continue;
      --next;
      CursorInfo at = bios_read_cursor();
      if (at.col != 0) at.col = uint8_t(at.col - 1);
      set_cursor(at.row, at.col);
      bios_write_char(' ');
      remaining = uint8_t(remaining + 1);
    } else if (c == kKeyEsc) {
      end = InputEnd::cancelled;
      break;
    } else if (c == kKeyEnter) {
      break;
    } else if (c == 0x00) {
      dos_read_char();  // the code of an extended key, dropped
    } else if (int8_t(c) >= int8_t(lowest) && c <= highest) {
      *next++ = c;
      dos_put_char(c);
      remaining = uint8_t(remaining - 1);
      if (remaining == 0) break;
    }
  }
  field[1] = uint8_t(places - remaining);  // the count
  return end;
}

}  // namespace viewer
