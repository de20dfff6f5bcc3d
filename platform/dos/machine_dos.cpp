// The machine interface of the DOS build: each operation is one real-mode
// BIOS, DOS or mouse-driver call, a port access or a store into video
// memory through ES. DS, ES and SS all hold the program segment; ES is
// borrowed for a far store and given back at once.
#include "../machine.h"

// Linker-script symbol: the first byte behind the code.
extern "C" uint8_t dos_code_end[];

// ---- The calls ----------------------------------------------------------

// Real-mode services and resident programs keep the 16-bit registers at
// best, never the upper halves of the 32-bit ones, where the compiled code
// keeps its pointers; some video BIOSes lose BP as well. So every service
// is called through one of these: all eight 32-bit registers saved, the
// interrupt, then AX, BX, CX and DX as the service left them written over
// the saved low halves and the rest taken back. To the caller a call is an
// INT whose 16-bit registers come back as the service leaves them and
// whose upper halves, BP, SI and DI are kept; the flags are the service's.
asm(".section .text.dos_services,\"ax\",@progbits\n"
    "dos_int10:\n\tpushal\n\tint $0x10\n\tjmp dos_int_end\n"
    "dos_int11:\n\tpushal\n\tint $0x11\n\tjmp dos_int_end\n"
    "dos_int33:\n\tpushal\n\tint $0x33\n\tjmp dos_int_end\n"
    "dos_int21:\n\tpushal\n\tint $0x21\n"
    "dos_int_end:\n"
    "\tmovw %sp, %bp\n"  // the saved EAX, ECX, EDX, EBX at 28, 24, 20, 16
    "\tmovw %ax, 28(%bp)\n"
    "\tmovw %cx, 24(%bp)\n"
    "\tmovw %dx, 20(%bp)\n"
    "\tmovw %bx, 16(%bp)\n"
    "\tpopal\n"
    "\tretw\n"
    ".previous\n");
#define INT10 "callw dos_int10"
#define INT11 "callw dos_int11"
#define INT21 "callw dos_int21"
#define INT33 "callw dos_int33"

// ---- The program segment -------------------------------------------------

// The link puts byte 0 of the segment at address 0 (dos_segment_start in
// dos.ld). Written as the constant, not the symbol, so that an offset in the
// segment is its own address to the compiler: no displacement to add.
uint8_t* segment_base() { return reinterpret_cast<uint8_t*>(uintptr_t(0)); }
uint16_t records_offset() { return uint16_t(uintptr_t(dos_code_end)); }

// ---- Loading the registers -----------------------------------------------

// The compiler loads a constant into a register with a 32-bit move, 6 bytes
// in real mode. So the service numbers are written into the instructions, a
// byte move into AH (2 bytes) or a 16-bit move into AX (3 bytes); and where
// a caller passes a constant (__builtin_constant_p once the call is inlined)
// the other registers are loaded the same way, by a 16-bit move written
// into the instruction. A value known only at run time goes through the
// register's constraint as usual.
#define AH(n) "movb $" #n ", %%ah\n\t"
#define AX(n) "movw $" #n ", %%ax\n\t"
#define CONSTANT(x) __builtin_constant_p(x)
// The calls that test for constants are inlined into their callers in the
// other units by the link-time optimiser, though they are no inline
// functions, so that the callers' constants reach them.
#define ALWAYS_INLINE __attribute__((always_inline))
#pragma GCC diagnostic ignored "-Wattributes"  // "might not be inlinable": it is, at the link

// ---- INT 10h: video BIOS -------------------------------------------------

// 01h: CH start scan line, CL end scan line.
ALWAYS_INLINE void bios_set_cursor_shape(uint8_t start, uint8_t end) {
  const uint16_t cx = uint16_t(start << 8 | end);
  if (CONSTANT(cx))
    asm volatile("movw %0, %%cx\n\t" AH(0x01) INT10 : : "i"(cx) : "ax", "cx", "cc", "memory");
  else
    asm volatile(AH(0x01) INT10 : : "c"(cx) : "ax", "cc", "memory");
}

// 02h: BH page 0, DH row, DL column.
ALWAYS_INLINE void bios_set_cursor(uint8_t row, uint8_t col) {
  const uint16_t dx = uint16_t(row << 8 | col);
  if (CONSTANT(dx))
    asm volatile("movw %0, %%dx\n\t" AH(0x02) INT10
                 :
                 : "i"(dx), "b"(uint16_t(0))
                 : "ax", "dx", "cc", "memory");
  else
    asm volatile(AH(0x02) INT10 : : "b"(uint16_t(0)), "d"(dx) : "ax", "cc", "memory");
}

// 03h: BH page 0; CH/CL the shape, DH/DL the position come back.
CursorInfo bios_read_cursor() {
  uint16_t ax, cx, dx;
  asm volatile(AH(0x03) INT10 : "=a"(ax), "=c"(cx), "=d"(dx) : "b"(uint16_t(0)) : "cc", "memory");
  return {uint8_t(dx >> 8), uint8_t(dx), uint8_t(cx >> 8), uint8_t(cx)};
}

// 06h: AL lines, BH attribute of the blanked rows, CH/CL top left, DH/DL bottom right.
ALWAYS_INLINE void bios_scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                                  uint8_t bottom, uint8_t right) {
  const uint16_t cx = uint16_t(top << 8 | left), dx = uint16_t(bottom << 8 | right);
  uint8_t al = lines;
  if (CONSTANT(cx) && CONSTANT(dx))
    asm volatile("movw %1, %%cx\n\tmovw %2, %%dx\n\t" AH(0x06) INT10
                 : "+a"(al)
                 : "i"(cx), "i"(dx), "b"(uint16_t(attr << 8))
                 : "cx", "dx", "cc", "memory");
  else
    asm volatile(AH(0x06) INT10
                 : "+a"(al)
                 : "b"(uint16_t(attr << 8)), "c"(cx), "d"(dx)
                 : "cc", "memory");
}

// 09h: AL character, BH page 0, BL attribute, CX count 1.
void bios_write_char_attr(uint8_t ch, uint8_t attr) {
  asm volatile("movw $1, %%cx\n\t" AH(0x09) INT10
               : "+a"(ch)
               : "b"(uint16_t(attr))
               : "cx", "cc", "memory");
}

// 0Ah: AL character, BH page 0, CX count 1.
void bios_write_char(uint8_t ch) {
  asm volatile("movw $1, %%cx\n\t" AH(0x0A) INT10
               : "+a"(ch)
               : "b"(uint16_t(0))
               : "cx", "cc", "memory");
}

// 0Bh: BH 0 (border and background), BL colour.
void bios_set_border(uint8_t colour) {
  asm volatile(AH(0x0B) INT10 : : "b"(uint16_t(colour)) : "ax", "cc", "memory");
}

// 12h: BL 10h asks for EGA information; BX comes back (CX too, unread).
uint16_t bios_ega_info(uint16_t bx) {
  asm volatile(AH(0x12) INT10 : "+b"(bx) : : "ax", "cx", "cc", "memory");
  return bx;
}

// INT 11h: the equipment word in AX.
uint16_t bios_equipment() {
  uint16_t ax;
  asm volatile(INT11 : "=a"(ax) : : "cc", "memory");
  return ax;
}

// ---- INT 21h: DOS --------------------------------------------------------

// 02h: DL character.
void dos_put_char(uint8_t ch) {
  asm volatile(AH(0x02) INT21 : : "d"(uint16_t(ch)) : "ax", "cc", "memory");
}

// 07h, 08h and 0Bh: the answer in AL.
#define DOS_AL(ah)                                          \
  uint8_t al;                                               \
  asm volatile(AH(ah) INT21 : "=a"(al) : : "cc", "memory"); \
  return al
uint8_t dos_read_char_direct() { DOS_AL(0x07); }
uint8_t dos_read_char() { DOS_AL(0x08); }
uint8_t dos_input_status() { DOS_AL(0x0B); }

// The handle calls: BX, CX and DS:DX in, AX and the carry out. The
// registers a call does not name are left as they are.
// 3Ch: CX attribute, DS:DX name.
DosResult dos_create(uint16_t name, uint16_t attr) {
  uint16_t ax;
  uint8_t carry;
  asm volatile(AH(0x3C) INT21
               : "=a"(ax), "=@ccc"(carry), "+c"(attr), "+d"(name)
               :
               : "bx", "memory");
  return {ax, carry};
}
// 3Eh: BX handle.
DosResult dos_close(uint16_t handle) {
  uint16_t ax;
  uint8_t carry;
  asm volatile(AH(0x3E) INT21 : "=a"(ax), "=@ccc"(carry), "+b"(handle) : : "cx", "dx", "memory");
  return {ax, carry};
}
// 40h: BX handle, CX count, DS:DX buffer. Called from many places: one copy
// is smaller than the call inlined at each.
__attribute__((noinline)) DosResult dos_write(uint16_t handle, uint16_t buffer, uint16_t count) {
  uint16_t ax;
  uint8_t carry;
  asm volatile(AH(0x40) INT21
               : "=a"(ax), "=@ccc"(carry), "+b"(handle), "+c"(count), "+d"(buffer)
               :
               : "memory");
  return {ax, carry};
}
// 41h: DS:DX name.
DosResult dos_delete(uint16_t name) {
  uint16_t ax;
  uint8_t carry;
  asm volatile(AH(0x41) INT21 : "=a"(ax), "=@ccc"(carry), "+d"(name) : : "bx", "cx", "memory");
  return {ax, carry};
}

// 4Ch: AL exit code; does not come back, so nothing needs keeping.
void dos_exit(uint8_t code) {
  asm volatile(AH(0x4C) "int $0x21" : : "a"(code) : "memory");
  __builtin_unreachable();
}

// ---- INT 33h: mouse driver -----------------------------------------------

// 00h: AX 0xFFFF with a driver, BX the number of buttons (unread).
uint16_t mouse_reset() {
  uint16_t ax;
  asm volatile(AX(0) INT33 : "=a"(ax) : : "bx", "cc", "memory");
  return ax;
}

// 05h: BX button in; AX status, BX presses, CX/DX position of the last press (unread).
MouseButtons mouse_button_press(uint16_t button) {
  uint16_t ax;
  asm volatile(AX(5) INT33 : "=a"(ax), "+b"(button) : : "cx", "dx", "cc", "memory");
  return {ax, button};
}

// 0Bh: CX horizontal, DX vertical counts.
MouseMotion mouse_motion() {
  uint16_t ax, cx, dx;
  asm volatile(AX(0x0B) INT33 : "=a"(ax), "=c"(cx), "=d"(dx) : : "cc", "memory");
  return {int16_t(cx), int16_t(dx)};
}

// ---- Ports and video memory ----------------------------------------------

uint8_t port_in(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "d"(port));
  return value;
}

void port_out(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "d"(port));
}

// One cell (character, then attribute) at segment:offset.
void video_store_cell(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr) {
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovw %2, %%es:(%%di)\n\tpopw %%es"
               :
               : "D"(offset), "r"(segment), "r"(uint16_t(attr << 8 | ch))
               : "memory");
}

void video_store_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovb %2, %%es:(%%di)\n\tpopw %%es"
               :
               : "D"(offset), "r"(segment), "q"(value)
               : "memory");
}

// `cells` copies of one cell from segment:offset on.
void video_fill(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr, uint16_t cells) {
  asm volatile("pushw %%es\n\tmovw %2, %%es\n\trep stosw\n\tpopw %%es"
               : "+D"(offset), "+c"(cells)
               : "r"(segment), "a"(uint16_t(attr << 8 | ch))
               : "memory");
}
