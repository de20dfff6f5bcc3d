// The line input field of the page and find prompts.
//
// An InputField lies in the segment as: maximum N, count, N characters, the
// lowest accepted character (compared signed) and the highest (unsigned).
#include "viewer.h"

namespace viewer {

// Reads characters into the field until ENTER, ESC or a full field, echoing
// each accepted one; backspace takes back the last. The count is stored at
// every end; places behind it keep what earlier input left there.
InputEnd read_input_field(uint16_t field) {
  const uint8_t places = byte_at(field);
  const uint8_t lowest = byte_at(uint16_t(field + 2 + places));
  const uint8_t highest = byte_at(uint16_t(field + 3 + places));
  uint16_t next = uint16_t(field + 2);
  uint8_t remaining = places;
  InputEnd end = InputEnd::accepted;
  for (;;) {
    uint8_t c = dos_read_char();
    if (c == kKeyBackspace) {
      if (remaining == places) continue;
      next = uint16_t(next - 1);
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
      byte_at(next) = c;
      next = uint16_t(next + 1);
      dos_put_char(c);
      remaining = uint8_t(remaining - 1);
      if (remaining == 0) break;
    }
  }
  byte_at(uint16_t(field + 1)) = uint8_t(places - remaining);
  return end;
}

}  // namespace viewer
