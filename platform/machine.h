// The one interface through which the viewer core reaches the machine.
//
// Each operation is one PC service: a BIOS or DOS call, a mouse driver call,
// a port access or a store into text video memory. The DOS build implements
// them with real interrupts and far stores (platform/dos); the native build
// hands them to the PC model (platform/native). Freestanding: no library.
#pragma once
#include <stdint.h>

// Outcome of a DOS call that reports carry: carry set means failure, ax is
// then the error code; otherwise ax is the call's result.
struct DosResult {
  uint16_t ax;
  uint8_t carry;
};

struct CursorInfo {
  uint8_t row, col;    // position on display page 0
  uint8_t start, end;  // shape: start and end scan lines
};

struct MouseButtons {
  uint16_t status;  // bit 0: left button held now
  uint16_t count;   // presses of the asked button since the last ask
};

struct MouseMotion {
  int16_t horizontal;  // counts since the last read
  int16_t vertical;    // positive toward the bottom of the screen
};

// ---- The program segment -------------------------------------------------

uint8_t* segment_base();    // byte 0 of the 64 KB segment (PSP, image, stack)
uint16_t records_offset();  // offset of the first LineRecord, right behind the code

// ---- INT 10h: video BIOS -------------------------------------------------

void bios_set_cursor_shape(uint8_t start, uint8_t end);  // 01h
void bios_set_cursor(uint8_t row, uint8_t col);          // 02h, page 0
CursorInfo bios_read_cursor();                           // 03h, page 0
void bios_scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right);                   // 06h; lines 0 blanks the window
void bios_write_char_attr(uint8_t ch, uint8_t attr);  // 09h, page 0, count 1
void bios_write_char(uint8_t ch);                     // 0Ah, page 0, count 1
void bios_set_border(uint8_t colour);                 // 0Bh, BH 0
uint16_t bios_ega_info(uint16_t bx);                  // 12h; BX in, BX out
uint16_t bios_equipment();                            // INT 11h

// ---- INT 21h: DOS --------------------------------------------------------

void dos_put_char(uint8_t ch);                       // 02h
uint8_t dos_read_char_direct();                      // 07h
uint8_t dos_read_char();                             // 08h
uint8_t dos_input_status();                          // 0Bh: 0xFF waiting, 0 not
DosResult dos_create(uint16_t name, uint16_t attr);  // 3Ch; name: offset of ASCIIZ
DosResult dos_close(uint16_t handle);                // 3Eh
DosResult dos_write(uint16_t handle, uint16_t buffer, uint16_t count);  // 40h
DosResult dos_delete(uint16_t name);                                    // 41h
[[noreturn]] void dos_exit(uint8_t code);                               // 4Ch

// ---- INT 33h: mouse driver -----------------------------------------------

uint16_t mouse_reset();                            // 00h: 0xFFFF when a driver is installed
MouseButtons mouse_button_press(uint16_t button);  // 05h: 0 left, 1 right
MouseMotion mouse_motion();                        // 0Bh

// ---- Ports and video memory ----------------------------------------------

uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
void video_store_cell(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr);
void video_store_byte(uint16_t segment, uint16_t offset, uint8_t value);
void video_fill(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr, uint16_t cells);
