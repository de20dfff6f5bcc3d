// The machine's screen operations, wrapped so the front-end learns of them.
// The names are the operations' linker names; the real operation is reached
// through the linker's __real_ name, so a changed signature fails the link.
#include "screen_hooks.h"

#include <stdint.h>

namespace frontend {
void (*screen_operation_hook)() = nullptr;
}

namespace {
inline void tell() {
  if (frontend::screen_operation_hook) frontend::screen_operation_hook();
}
}  // namespace

#define SCREEN_OPERATION(linker_name, params, args)               \
  void real_##linker_name params __asm__("__real_" #linker_name); \
  void wrap_##linker_name params __asm__("__wrap_" #linker_name); \
  void wrap_##linker_name params {                                \
    tell();                                                       \
    real_##linker_name args;                                      \
  }

// bios_scroll_up, bios_write_char_attr, bios_write_char, bios_set_border
SCREEN_OPERATION(_Z14bios_scroll_uphhhhhh,
                 (uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                  uint8_t right),
                 (lines, attr, top, left, bottom, right))
SCREEN_OPERATION(_Z20bios_write_char_attrhh, (uint8_t ch, uint8_t attr), (ch, attr))
SCREEN_OPERATION(_Z15bios_write_charh, (uint8_t ch), (ch))
SCREEN_OPERATION(_Z15bios_set_borderh, (uint8_t colour), (colour))
// port_out, video_store_cell, video_store_byte, video_fill
SCREEN_OPERATION(_Z8port_outth, (uint16_t port, uint8_t value), (port, value))
SCREEN_OPERATION(_Z16video_store_celltthh,
                 (uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr),
                 (segment, offset, ch, attr))
SCREEN_OPERATION(_Z16video_store_bytetth, (uint16_t segment, uint16_t offset, uint8_t value),
                 (segment, offset, value))
SCREEN_OPERATION(_Z10video_filltthht,
                 (uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr, uint16_t cells),
                 (segment, offset, ch, attr, cells))
