// The viewer core: every routine over the one block of state in the image.
//
// Positions in the document and in the texts are 16-bit offsets in the
// program's segment; the state is the Variables block at 0x3BA. Freestanding:
// the same sources build natively and, with g++ -m16, for real-mode DOS.
#pragma once
#include <stdint.h>

#include "image.h"
#include "screen.h"
#include "../platform/keyboard.h"
#include "../platform/machine.h"

namespace viewer {

// ---- Access to the segment -----------------------------------------------

inline uint8_t& byte_at(uint16_t offset) { return segment_base()[offset]; }
inline DocumentImage& image() {
  return *reinterpret_cast<DocumentImage*>(segment_base() + kImageOffset);
}
inline ImageHeader& header() { return image().header; }
inline Variables& vars() { return image().vars; }
// Offset of a byte of the image, for services that take a buffer offset.
inline uint16_t offset_of(const void* p) {
  return static_cast<uint16_t>(static_cast<const uint8_t*>(p) - segment_base());
}

// A 16-bit key value: high byte 0 for an extended key or a mouse action (the
// code in the low byte), nonzero for an ordinary character (the low byte).
using KeyCode = uint16_t;

enum : uint16_t { kColourSegment = 0xB800, kMonoSegment = 0xB000 };

// ---- Letters and answers -------------------------------------------------

inline bool is_capital(uint8_t b) { return uint8_t(b - 'A') <= 25; }
inline bool is_small_letter(uint8_t b) { return uint8_t(b - 'a') <= 25; }
// The fold of the find: a capital A-Z as its small letter, every other byte as itself.
inline uint8_t fold_letter(uint8_t b) { return is_capital(b) ? uint8_t(b | 0x20) : b; }
// Yes to a question is y or Y in the low byte, whatever the high byte holds.
inline bool is_yes(KeyCode answer) { return uint8_t(answer | 0x20) == 'y'; }

// ---- Records and the scratch buffer --------------------------------------

struct RecordText {
  uint16_t length;  // L, widened to 16 bits
  uint16_t text;    // position of the first text byte
};
struct ExpandedLine {
  uint16_t length;  // E, bytes written to the scratch buffer
  uint16_t next;    // read position moved on by L: the next record's length byte
};

uint16_t find_line_record(uint16_t n);                     // 1-based line n to its record
RecordText take_record_length(uint16_t record);            // a record's length and text
ExpandedLine expand_tabs(uint16_t text, uint16_t length);  // tabs as 8 blanks into scratch

// ---- Start-up, display set-up, main loop and exit ------------------------

struct EgaAnswer {
  bool answered;      // an EGA or later replied
  uint8_t mode_byte;  // 0 colour, otherwise monochrome
};

[[noreturn]] void viewer_main();  // start-up, main loop, ordinary exit
void init_screen();               // hide cursor, display, switch, clear, status line
void detect_display();            // sets video_segment
EgaAnswer probe_ega();            // INT 10h 12h/10h
void fill_video_memory();         // 8,192 blanks in page_attr, border, port 0x3D8
void clear_screen_bios();         // rows 0-24 blank in page_attr through the BIOS
[[noreturn]] void exit_viewer();  // page_attr 0x07, full fill, terminate
// Restores the cursor shape and ends the process; the ends that report a
// failure (bad argument, write error) pass exit code 1.
[[noreturn]] void terminate_viewer(uint8_t exit_code = 0);
void hide_cursor();                         // shape 0x2000
void restore_cursor_shape();                // shape saved at start-up
void set_cursor(uint8_t row, uint8_t col);  // cursor of page 0
void wait_retrace();                        // until port 0x3DA bit 3 reads 1

// ---- Page drawing and status line ----------------------------------------

struct LineCellsResult {
  uint8_t attr;   // attribute in force after the line
  uint16_t next;  // the next record's length byte
};

// Index of the first colour marker whose byte is b (header order), or
// kColourMarkers when b is no marker byte.
uint8_t colour_marker_of(uint8_t b);
void clear_text_area();   // rows 0-23 in the manner of the current mode
void draw_page_direct();  // a page from next_line into video memory
void draw_page_stdout();  // status line, then a page through standard output
LineCellsResult draw_line_cells(uint16_t record, uint16_t cell, uint8_t attr);
void draw_status_text(uint16_t text);  // 79 bytes on row 24 in status_attr
void draw_status_line();               // status or pause text, cursor to 24,34
void draw_initial_status();            // the same, cursor left at 24,78
// Bytes to DOS handle 1; the DOS result goes back unlooked-at by every caller.
// Inlined at every call: the buffer and count are mostly constants there,
// which the DOS build then writes into its call (a smaller build).
[[gnu::always_inline]] inline DosResult write_stdout(uint16_t buffer, uint16_t count) {
  return dos_write(1, buffer, count);
}

// ---- Keyboard and mouse input --------------------------------------------

void init_mouse();   // reset the driver, set mouse_present
KeyCode read_key();  // next key or mouse action

// ---- Key dispatch and navigation -----------------------------------------

bool handle_key();   // one key event; true: the run is to end
void clear_match();  // forget the match of the last find
uint16_t page_down();
uint16_t page_up();
uint16_t line_up();
uint16_t line_down();
uint16_t clamp_top_line(uint16_t wanted);  // keep a wanted top line inside the document

// ---- Line input field ----------------------------------------------------

enum class InputEnd : uint8_t { accepted, cancelled };
// One input into a field of either size. The field is handed over as its
// first byte: an InputFieldOf<N> is its maximum and count, its N characters,
// then lowest and highest, so read_characters finds every part from there
// (one pointer in place of five arguments at each call).
InputEnd read_characters(uint8_t* field);
template <int N>
InputEnd read_input_field(InputFieldOf<N>& field) {
  static_assert(__builtin_offsetof(InputFieldOf<N>, count) == 1 &&
                __builtin_offsetof(InputFieldOf<N>, chars) == 2 &&
                __builtin_offsetof(InputFieldOf<N>, lowest) == 2 + N &&
                __builtin_offsetof(InputFieldOf<N>, highest) == 3 + N);
  return read_characters(&field.maximum);
}

// ---- Page-number jump ----------------------------------------------------

uint16_t page_jump(uint8_t c);  // a digit opens the page prompt
void show_page_prompt();
uint16_t parse_page_number();
uint16_t page_to_line(uint16_t page);

// ---- Command keys and find prompt ----------------------------------------

struct CommandResult {
  bool search;     // search_lines is to run now
  uint16_t value;  // otherwise: the value handle_key dispatches as the key
};
CommandResult command_key(KeyCode key);
void lowercase_pattern(FindField& field);

// ---- Search and chapter jump ---------------------------------------------

struct SearchResult {
  bool nothing_matched;
  uint16_t line;  // top line of the next page to draw; 0xFFFF stands for 0
};
SearchResult search_lines();
void start_chapter_search(uint8_t mark);

// ---- Match highlight -----------------------------------------------------

void highlight_match();
uint16_t match_row_offset();
void match_screen_column();

// ---- Help box ------------------------------------------------------------

uint16_t show_help();

// ---- Text copy and printing ----------------------------------------------

uint16_t write_all_lines(uint16_t handle);
uint16_t clone_to_disk();
uint16_t print_document();

enum : uint16_t { kPrinterHandle = 4 };  // the standard printer, open from the start
// Every line from line 0 to the handle, each followed by CR LF, counted in
// next_line: with its tabs expanded (the copy, Alt-H) or as stored (/h). A
// write that fails or writes short ends the run with the write error; a text
// copy is then closed and removed first. Hands back the last write's count, 2.
uint16_t write_lines(uint16_t handle, bool expand);
// Writes `count` bytes to a file or printer handle; anything but all of them
// written ends the run with the write error, as in write_lines.
DosResult write_checked(uint16_t handle, uint16_t buffer, uint16_t count);

// ---- Command-line switch and hard copy -----------------------------------

void parse_switch();

}  // namespace viewer
