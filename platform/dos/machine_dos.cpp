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
// Most video services work on display page 0 in BH: their entry clears BH
// on the way in, so that no call has to load it. The two calls made from a
// dozen places each have an entry of their own that loads what is always
// the same: the cursor move AH, the write to standard output BX and AH.
asm(".section .text.dos_services,\"ax\",@progbits\n"
    "dos_set_cursor:\n\tmovb $0x02, %ah\n"
    "dos_int10_page0:\n\txorb %bh, %bh\n"
    "dos_int10:\n\tpushal\n\tint $0x10\n\tjmp dos_int_end\n"
    "dos_int11:\n\tpushal\n\tint $0x11\n\tjmp dos_int_end\n"
    "dos_int33:\n\tpushal\n\tint $0x33\n\tjmp dos_int_end\n"
    "dos_write_stdout:\n\tmovw $1, %bx\n\tmovb $0x40, %ah\n"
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
#define INT10_PAGE0 "callw dos_int10_page0"
#define INT10_SET_CURSOR "callw dos_set_cursor"
#define INT11 "callw dos_int11"
#define INT21 "callw dos_int21"
#define INT21_WRITE_STDOUT "callw dos_write_stdout"
#define INT33 "callw dos_int33"

// ---- The program segment -------------------------------------------------

// The link puts byte 0 of the segment at address 0 (dos_segment_start in
// dos.ld). Written as the constant, not the symbol, so that an offset in the
// segment is its own address to the compiler: no displacement to add.
uint8_t* segment_base() { return reinterpret_cast<uint8_t*>(uintptr_t(0)); }
uint16_t records_offset() { return uint16_t(uintptr_t(dos_code_end)); }

// ---- Loading the registers -----------------------------------------------

// The compiler loads a constant into a register with a 32-bit move, 6 bytes
// in real mode, and widens a memory word with a 32-bit zero-extending move.
// So the service numbers are written into the instructions, a byte move into
// AH (2 bytes) or a 16-bit move into AX (3 bytes), and the other registers
// are loaded by a 16-bit move inside the call from an operand that the
// compiler may hand over as a constant (3 bytes), a memory word (4 bytes) or
// another register (2 bytes).
#define AH(n) "movb $" #n ", %%ah\n\t"
#define AX(n) "movw $" #n ", %%ax\n\t"
#define LOAD(reg) "movw %w[" #reg "], %%" #reg "\n\t"
#define WORD(reg, value) [reg] "rmi"(uint16_t(value))
// The same for a byte register, so that the two halves of a register are
// loaded apart rather than combined by shifts in a 32-bit one. The register
// is clobbered, so that no other operand of the call lies in it.
#define LOADB(reg) "movb %[" #reg "], %%" #reg "\n\t"
#define BYTE(reg, value) [reg] "qmi"(uint8_t(value))
// The inliner weighs an asm statement by its lines, which overrates these:
// the calls made in many places are inlined into the callers in the other
// units all the same (by the link-time optimiser; hence no inline keyword).
#define ALWAYS_INLINE __attribute__((always_inline))
#pragma GCC diagnostic ignored "-Wattributes"  // "might not be inlinable": it is, at the link

// ---- INT 10h: video BIOS -------------------------------------------------

// 01h: CH start scan line, CL end scan line.
void bios_set_cursor_shape(uint8_t start, uint8_t end) {
  asm volatile(LOAD(cx) AH(0x01) INT10 : : WORD(cx, start << 8 | end) : "ax", "cx", "cc", "memory");
}

// 02h: BH page 0, DH row, DL column.
ALWAYS_INLINE void bios_set_cursor(uint8_t row, uint8_t col) {
  asm volatile(LOAD(dx) INT10_SET_CURSOR
               :
               : WORD(dx, row << 8 | col)
               : "ax", "bx", "dx", "cc", "memory");
}

// 03h: BH page 0; CH/CL the shape, DH/DL the position come back.
ALWAYS_INLINE CursorInfo bios_read_cursor() {
  uint16_t ax, cx, dx;
  asm volatile(AH(0x03) INT10_PAGE0 : "=a"(ax), "=c"(cx), "=d"(dx) : : "bx", "cc", "memory");
  return {uint8_t(dx >> 8), uint8_t(dx), uint8_t(cx >> 8), uint8_t(cx)};
}

// 06h: AL lines, BH attribute of the blanked rows, CH/CL top left, DH/DL bottom right.
void bios_scroll_up(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right) {
  // The attribute comes in BL, a byte load, and is moved up into BH.
  asm volatile(LOAD(cx) LOAD(dx) "movb %%bl, %%bh\n\t" AH(0x06) INT10
               : "+a"(lines), "+b"(attr)
               : WORD(cx, top << 8 | left), WORD(dx, bottom << 8 | right)
               : "cx", "dx", "cc", "memory");
}

// 09h: AL character, BH page 0, BL attribute, CX count 1.
void bios_write_char_attr(uint8_t ch, uint8_t attr) {
  asm volatile("movw $1, %%cx\n\t" AH(0x09) INT10_PAGE0
               : "+a"(ch), "+b"(attr)
               :
               : "cx", "cc", "memory");
}

// 0Ah: AL character, BH page 0, CX count 1.
void bios_write_char(uint8_t ch) {
  asm volatile("movw $1, %%cx\n\t" AH(0x0A) INT10_PAGE0 : "+a"(ch) : : "bx", "cx", "cc", "memory");
}

// 0Bh: BH 0 (border and background), BL colour.
void bios_set_border(uint8_t colour) {
  asm volatile(AH(0x0B) INT10_PAGE0 : "+b"(colour) : : "ax", "cc", "memory");
}

// 12h: BL 10h asks for EGA information; BX comes back (CX too, unread).
uint16_t bios_ega_info(uint16_t bx) {
  uint16_t out;
  asm volatile(LOAD(bx) AH(0x12) INT10 : "=b"(out) : WORD(bx, bx) : "ax", "cx", "cc", "memory");
  return out;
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
  asm volatile(LOAD(dx) AH(0x02) INT21 : : WORD(dx, ch) : "ax", "dx", "cc", "memory");
}

// 07h, 08h and 0Bh: the answer in AL.
static uint8_t dos_al(uint8_t ah) {
  uint8_t al;
  asm volatile("movb %[ah], %%ah\n\t" INT21 : "=a"(al) : [ah] "i"(ah) : "cc", "memory");
  return al;
}
uint8_t dos_read_char_direct() { return dos_al(0x07); }
uint8_t dos_read_char() { return dos_al(0x08); }
uint8_t dos_input_status() { return dos_al(0x0B); }

// The handle calls: `code` loads the registers from the operands that
// follow and calls; AX and the carry come back.
#define DOS_HANDLE_CALL(code, ...)                                                          \
  uint16_t ax;                                                                              \
  uint8_t carry;                                                                            \
  asm volatile(code : "=a"(ax), "=@ccc"(carry) : __VA_ARGS__ : "bx", "cx", "dx", "memory"); \
  return DosResult { ax, carry }

// 3Ch: CX attribute, DS:DX name.
DosResult dos_create(uint16_t name, uint16_t attr) {
  DOS_HANDLE_CALL(LOAD(cx) LOAD(dx) AH(0x3C) INT21, WORD(cx, attr), WORD(dx, name));
}
// 3Eh: BX handle.
DosResult dos_close(uint16_t handle) { DOS_HANDLE_CALL(LOAD(bx) AH(0x3E) INT21, WORD(bx, handle)); }
// 40h: BX handle, CX count, DS:DX buffer. A write to standard output, made
// from a dozen places, goes through an entry that sets BX and AH itself.
ALWAYS_INLINE DosResult dos_write(uint16_t handle, uint16_t buffer, uint16_t count) {
  if (__builtin_constant_p(handle) && handle == 1) {
    DOS_HANDLE_CALL(LOAD(cx) LOAD(dx) INT21_WRITE_STDOUT, WORD(cx, count), WORD(dx, buffer));
  }
  DOS_HANDLE_CALL(LOAD(bx) LOAD(cx) LOAD(dx) AH(0x40) INT21, WORD(bx, handle), WORD(cx, count),
                  WORD(dx, buffer));
}
// 41h: DS:DX name.
DosResult dos_delete(uint16_t name) { DOS_HANDLE_CALL(LOAD(dx) AH(0x41) INT21, WORD(dx, name)); }

// 4Ch: AL exit code; does not come back, so nothing needs keeping.
void dos_exit(uint8_t code) {
  asm volatile(AH(0x4C) "int $0x21" : "+a"(code) : : "memory");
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
  uint16_t ax, presses;
  asm volatile(LOAD(bx) AX(5) INT33
               : "=a"(ax), "=b"(presses)
               : WORD(bx, button)
               : "cx", "dx", "cc", "memory");
  return {ax, presses};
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
  asm volatile(LOAD(dx) "inb %%dx, %0" : "=a"(value) : WORD(dx, port) : "dx");
  return value;
}

void port_out(uint16_t port, uint8_t value) {
  asm volatile(LOAD(dx) "outb %0, %%dx" : : "a"(value), WORD(dx, port) : "dx");
}

// One cell (character, then attribute) at segment:offset.
void video_store_cell(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr) {
  asm volatile("pushw %%es\n\tmovw %[segment], %%es\n\t" LOADB(al)
                   LOADB(ah) "movw %%ax, %%es:(%%di)\n\tpopw %%es"
               :
               : "D"(offset), [segment] "rm"(segment), BYTE(al, ch), BYTE(ah, attr)
               : "ax", "memory");
}

void video_store_byte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovb %2, %%es:(%%di)\n\tpopw %%es"
               :
               : "D"(offset), "rm"(segment), "q"(value)
               : "memory");
}

// `cells` copies of one cell from segment:offset on.
void video_fill(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr, uint16_t cells) {
  asm volatile("pushw %%es\n\tmovw %[segment], %%es\n\t" LOADB(al)
                   LOADB(ah) "rep stosw\n\tpopw %%es"
               : "+D"(offset), "+c"(cells)
               : [segment] "rm"(segment), BYTE(al, ch), BYTE(ah, attr)
               : "ax", "memory");
}
