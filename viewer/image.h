// The document image: what every build carries in its one 64 KB segment.
//
// The segment starts with the 256-byte program segment prefix (command tail at
// 0x80, later the scratch buffer), the image starts at 0x100: entry jump,
// header, help text, variables, texts, then the viewer's code, then the line
// records up to the end of the file. This header is freestanding: the same
// declarations serve the native build and the real-mode DOS build.
#pragma once
#include <stdint.h>

// ---- Offsets of the fixed regions ---------------------------------------

enum : uint16_t {
  kTailOffset = 0x80,     // command tail: length byte, characters, CR
  kScratchOffset = 0x80,  // the same 128 bytes, once the switch is read
  kScratchSize = 128,
  kImageOffset = 0x100,   // first byte of the image (the entry jump)
  kHeaderOffset = 0x103,  // ImageHeader
  kHelpOffset = 0x12A,    // help_text
  kVariablesOffset = 0x3BA,
  kStackTop = 0xFFFE,  // initial SP; the records must end below it
};

// ---- ImageHeader: the per-document settings -----------------------------

struct __attribute__((packed)) ColourMarker {
  uint8_t attr;    // attribute the marker switches to
  uint8_t marker;  // the text byte that switches it
};

struct __attribute__((packed)) ImageHeader {
  uint16_t line_count;             // number of LineRecords, 1 to 32767
  uint8_t normal_attr;             // page attribute on colour, marker switch-back
  uint8_t status_attr;             // status line; base of the highlight
  ColourMarker colour_markers[3];  // the third's attribute is also the help box's
  uint8_t unread_10d[2];           // never read
  uint8_t unread_10f[16];          // never read
  uint8_t copy_name[9];            // name of the text copy, NUL-terminated if shorter
  uint8_t copy_name_nul;           // 0x00 ending a 9-character copy_name
  uint8_t unread_129;              // never read
};
enum : uint8_t { kColourMarkers = sizeof(ImageHeader::colour_markers) / sizeof(ColourMarker) };

// ---- InputField: a fixed record for a line of input ---------------------
// maximum, count, then maximum characters, then the lowest (signed) and the
// highest (unsigned) character accepted. The two fields differ only in size.

template <int N>
struct __attribute__((packed)) InputFieldOf {
  uint8_t maximum;   // N
  uint8_t count;     // characters held after the latest input
  uint8_t chars[N];  // characters typed; places behind count keep old input
  uint8_t lowest;    // lowest accepted, compared signed
  uint8_t highest;   // highest accepted, compared unsigned
};
using PageField = InputFieldOf<3>;
using FindField = InputFieldOf<12>;

// ---- The variables: the viewer's whole state, at 0x3BA -------------------

struct __attribute__((packed)) Variables {
  uint8_t reserved_3ba;        // never read
  uint8_t no_retrace_wait;     // 0 under /c: direct drawing waits for the retrace
  uint8_t direct_video;        // 1: pages into video memory; 0: through standard output
  uint16_t video_segment;      // 0xB800 colour or 0xB000 monochrome
  uint8_t pause_mode;          // 1 under /p
  uint8_t mouse_present;       // 1 when the mouse driver answered the reset
  uint16_t reserved_3c1;       // never read
  uint8_t redraw;              // 1: the main loop draws from next_line
  uint8_t restore_view;        // 1: an overlay covered the page on show
  uint8_t crlf[2];             // constant CR LF
  uint16_t next_line;          // line that becomes the top line at the next draw
  uint16_t top_line;           // first line of the page on show
  uint16_t page_lines;         // lines per page, 24
  uint16_t reserved_3cd;       // never read
  uint8_t page_attr;           // attribute of pages and BIOS clears
  uint16_t digit_weight;       // place value of the next page digit
  uint8_t form_feeds[2];       // constant 0x0C 0x0C ending the /h printout
  uint16_t page_number;        // page number being built
  PageField page_field;        // the page prompt's input
  uint8_t reserved_3dd;        // never read
  uint8_t stdout_row;          // row at which a standard-output page begins
  uint8_t status_col;          // column counter of the status drawing
  uint16_t search_from;        // 0-based line after which the next scan begins
  uint16_t search_to;          // 1-based last line of the pass under way
  uint16_t wrap_to;            // search_to of the wrap pass
  uint8_t wrap_allowed;        // a wrap pass may follow a fruitless first pass
  FindField find_field;        // the find pattern
  uint8_t match_col;           // byte index of the match in its line
  uint8_t match_row;           // row of the match within its page
  uint8_t match_shown;         // 1: the main loop paints the match
  uint8_t chapter_search;      // the search under way came from F2 or F3
  uint8_t match_screen_col;    // screen column of the match's first byte
  uint8_t saved_cursor_start;  // cursor start scan line at start-up
  uint8_t saved_cursor_end;    // cursor end scan line at start-up
};

// ---- Texts ---------------------------------------------------------------

enum : uint16_t {
  kHelpTextSize = 656,
  kPrinterPromptSize = 22,
  kCopyPromptSize = 68,
  kWriteErrorSize = 18,
  kFindPromptSize = 20,
  kUnknownParameterSize = 18,
  kUsageBannerSize = 143,
  kStatusTextSize = 79,
  kPagePromptSize = 11,
};

// ---- The whole fixed part of the image, 0x100 up to the code -------------

struct __attribute__((packed)) DocumentImage {
  uint8_t entry_jump[3];                                     // near jump to the code
  ImageHeader header;                                        // 0x103
  uint8_t help_text[kHelpTextSize];                          // 0x12A
  Variables vars;                                            // 0x3BA
  uint8_t unread_3fe[8];                                     // never read
  uint8_t printer_prompt[kPrinterPromptSize];                // 0x406
  uint8_t copy_prompt[kCopyPromptSize];                      // 0x41C
  uint8_t write_error_message[kWriteErrorSize];              // 0x460
  uint8_t find_prompt[kFindPromptSize];                      // 0x472
  uint8_t unknown_parameter_message[kUnknownParameterSize];  // 0x486
  uint16_t unknown_parameter_length;                         // 0x498: 18
  uint8_t usage_banner[kUsageBannerSize];                    // 0x49A
  uint16_t usage_banner_length;                              // 143
  uint8_t pause_status_text[kStatusTextSize];
  uint8_t page_prompt[kPagePromptSize];
  uint8_t page_prompt_length;  // 11
  uint8_t status_text[kStatusTextSize];
  uint8_t unread_blanks[2];  // two blanks, never read
};

enum : uint16_t { kCodeOffset = kImageOffset + sizeof(DocumentImage) };  // 0x5D7

static_assert(sizeof(ImageHeader) == 39, "header is 39 bytes");
static_assert(sizeof(Variables) == 68, "variables are 68 bytes");
static_assert(__builtin_offsetof(DocumentImage, header) + kImageOffset == 0x103);
static_assert(__builtin_offsetof(DocumentImage, help_text) + kImageOffset == 0x12A);
static_assert(__builtin_offsetof(DocumentImage, vars) + kImageOffset == 0x3BA);
static_assert(__builtin_offsetof(DocumentImage, printer_prompt) + kImageOffset == 0x406);
static_assert(__builtin_offsetof(DocumentImage, copy_prompt) + kImageOffset == 0x41C);
static_assert(__builtin_offsetof(DocumentImage, write_error_message) + kImageOffset == 0x460);
static_assert(__builtin_offsetof(DocumentImage, find_prompt) + kImageOffset == 0x472);
static_assert(__builtin_offsetof(DocumentImage, unknown_parameter_message) + kImageOffset == 0x486);
static_assert(__builtin_offsetof(DocumentImage, unknown_parameter_length) + kImageOffset == 0x498);
static_assert(__builtin_offsetof(DocumentImage, usage_banner) + kImageOffset == 0x49A);
static_assert(__builtin_offsetof(Variables, match_col) + kVariablesOffset == 0x3F7);
static_assert(__builtin_offsetof(Variables, find_field) + kVariablesOffset == 0x3E7);
static_assert(__builtin_offsetof(Variables, page_field) + kVariablesOffset == 0x3D6);
static_assert(kCodeOffset == 0x5D7, "code follows the two blanks");

// The image as it is at load, with the shipped builds' header defaults
// (line_count 0 and copy name "DOC01.TXT" until a packer fills them in).
// Defined once, in image_data.cpp; the DOS build places it at offset 0x100.
extern const DocumentImage kImageAtLoad;
