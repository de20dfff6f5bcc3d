// Line records: from a line number to its record, and a line with its tabs expanded.
//
// A record is a length byte L (0 to 254) followed by L text bytes; the records
// follow one another from records_offset() to the end of the image.
#include "viewer.h"

namespace viewer {

// ---- Walking the records -------------------------------------------------

// The record of the 1-based line n: walks n - 1 records from the first, each
// step L + 1 taken in 8 bits. Line 1 reads no length byte.
uint16_t find_line_record(uint16_t n) {
  uint16_t p = records_offset();
  for (; n > 1; --n) p = uint16_t(p + uint8_t(byte_at(p) + 1));
  return p;
}

// A record's length L, widened to 16 bits, and the position of its first text byte.
RecordText take_record_length(uint16_t record) { return {byte_at(record), uint16_t(record + 1)}; }

// ---- The scratch buffer ----------------------------------------------------

// Copies L text bytes into the scratch buffer, each tab as 8 blanks and every
// other byte unchanged; the bytes behind the first E are left as they were.
ExpandedLine expand_tabs(uint16_t text, uint16_t length) {
  uint16_t e = 0;
  for (; length != 0; --length, text = uint16_t(text + 1)) {
    uint8_t b = byte_at(text);
    uint8_t n = 1;
    if (b == 0x09) {
      b = ' ';
      n = 8;
    }
    for (; n != 0; --n) byte_at(uint16_t(kScratchOffset + e++)) = b;
  }
  return {e, text};
}

}  // namespace viewer
