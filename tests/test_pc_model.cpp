// The PC model's services as the viewer relies on them: the teletype console,
// the video BIOS, the adapter answers, the keyboard and mouse, scripts, files,
// the printer, the ports, and the loud failure of anything not modelled.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../platform/pc/pc_model.h"
#include "scenario.h"

namespace {

using pc::InputStep;
using pc::MachineConfig;
using pc::PcModel;
using pc::Regs;
using pc::Service;
using scenario::read_text;

// ---- Helpers ---------------------------------------------------------------

Regs regs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  // DS and ES both name the program segment, so an offset passed in DX, such as 0x200 or 0x300,
  // addresses the bytes that poke() put there.
  r.ds = r.es = pc::kProgramSegment;
  return r;
}

// Puts bytes into the program segment at an offset.
void poke(PcModel& m, uint16_t offset, const std::string& bytes) {
  // The length comes from the string, so embedded zero bytes are copied and no terminator is
  // added: a caller that passes a file name appends its own. The offset plus the size must stay
  // within the segment.
  std::memcpy(m.segment(pc::kProgramSegment) + offset, bytes.data(), bytes.size());
}

// Fills the 25 x 80 screen with '.' in one attribute.
void paint(PcModel& m, uint8_t attr) {
  // The segment is taken from the model, so the same helper paints 0xB800 or 0xB000, whichever the
  // configured adapter draws in.
  uint8_t* v = m.segment(m.video_segment());
  // 25 x 80 gives 2000 cells of two bytes, with the character at the even offset and its attribute
  // at the odd one.
  for (int i = 0; i < 2000; ++i) {
    v[2 * i] = '.';
    v[2 * i + 1] = attr;
  }
}

// A directory of its own for the file services of one test.
class FilesTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string, and dir may
  // be taken from it only after the call. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "pcmodel-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    config.files_dir = dir.string();
  }
  // Runs after a failed assertion in the test body too, so a failing test leaves no files for the
  // next run.
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Calls DOS AH=3Ch with the zero-terminated name at 0x200 and returns the registers. A refused
  // creation is still Service::done: the caller has to look at carry, then at AX, which holds the
  // handle or the DOS error code.
  Regs create(PcModel& m, const std::string& name) {
    poke(m, 0x200, name + std::string(1, '\0'));
    Regs r = regs(0x3C00, 0, 0, 0x200);
    EXPECT_EQ(m.int21(r), Service::done);
    return r;
  }
  // Calls AH=40h with the handle in BX, the count in CX and the data at 0x300, clear of the name
  // that create() keeps at 0x200. The count register has 16 bits, so one call can carry at most
  // 65535 bytes.
  Regs write(PcModel& m, uint16_t handle, const std::string& bytes) {
    poke(m, 0x300, bytes);
    Regs r = regs(0x4000, handle, static_cast<uint16_t>(bytes.size()), 0x300);
    EXPECT_EQ(m.int21(r), Service::done);
    return r;
  }
  // Calls AH=3Eh. As with the other two helpers, a DOS error shows in carry and AX and not in the
  // Service value.
  Regs close(PcModel& m, uint16_t handle) {
    Regs r = regs(0x3E00, handle);
    EXPECT_EQ(m.int21(r), Service::done);
    return r;
  }

  std::filesystem::path dir;
  // SetUp() points files_dir at the private directory, so a test must build its model from this
  // configuration or a copy of it, not from a fresh MachineConfig.
  MachineConfig config;
};

// ---- Loading ---------------------------------------------------------------

TEST(PcModelLoad, PutsThePrefixTailAndImageWhereDosPutsThem) {
  PcModel m(MachineConfig{});
  m.load({0xE9, 0x12, 0x34}, " /s");
  const uint8_t* seg = m.segment(pc::kProgramSegment);
  // CD 20 is the INT 20h instruction that DOS places at the start of the program segment prefix.
  EXPECT_EQ(seg[0], 0xCD);
  EXPECT_EQ(seg[1], 0x20);
  // The count byte covers the three characters of the tail but not the carriage return, which
  // follows them at 0x81 + 3 = 0x84.
  EXPECT_EQ(seg[0x80], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(seg + 0x81), 3), " /s");
  EXPECT_EQ(seg[0x84], 0x0D);
  EXPECT_EQ(seg[0x100], 0xE9);
  EXPECT_EQ(seg[0x102], 0x34);
  // The image occupies 0x100 to 0x102, so this is the first byte behind it; that byte and the last
  // one of the segment must be zero.
  EXPECT_EQ(seg[0x103], 0);
  EXPECT_EQ(seg[0xFFFF], 0);
}

// The second load is given nothing to copy, so the old bytes can disappear only if the segment is
// cleared as well.
TEST(PcModelLoad, AnEmptyImageAndTailLeaveNothingOfTheLastProgram) {
  PcModel m(MachineConfig{});
  m.load({0xE9, 0x12, 0x34}, " /s");
  m.load({}, "");
  const uint8_t* seg = m.segment(pc::kProgramSegment);
  EXPECT_EQ(seg[0], 0xCD);
  EXPECT_EQ(seg[0x80], 0);
  // With an empty tail the carriage return moves up to the first tail position. The byte after it
  // held the '/' of the first tail and must now be zero.
  EXPECT_EQ(seg[0x81], 0x0D);
  EXPECT_EQ(seg[0x82], 0);
  EXPECT_EQ(seg[0x100], 0);
  EXPECT_EQ(seg[0x102], 0);
}

TEST(PcModelLoad, ALoadOverAnotherLeavesNothingOfIt) {
  PcModel m(MachineConfig{});
  m.segment(pc::kProgramSegment)[0xFFF0] = 0x77;  // written before any load
  // The image of 0x2000 bytes fills 0x100 to 0x20FF and the tail fills 0x81 to 0x94, so both reach
  // well past what the second load will write.
  m.load(std::vector<uint8_t>(0x2000, 0xAA), std::string(20, 'x'));
  EXPECT_EQ(m.segment(pc::kProgramSegment)[0xFFF0], 0);
  m.segment(pc::kProgramSegment)[0xFFF0] = 0x77;  // the program wrote past its image
  m.load({0xE9}, " a");
  const uint8_t* seg = m.segment(pc::kProgramSegment);
  EXPECT_EQ(seg[0x80], 2);
  // The new tail takes 0x81 and 0x82 and its carriage return 0x83, which makes 0x84 the first byte
  // where an 'x' of the old tail could survive.
  EXPECT_EQ(seg[0x84], 0);  // the end of the first tail
  EXPECT_EQ(seg[0x100], 0xE9);
  EXPECT_EQ(seg[0x101], 0);
  // This was the last byte of the first image, far behind the single byte of the new one.
  EXPECT_EQ(seg[0x20FF], 0);
  EXPECT_EQ(seg[0xFFF0], 0);
}

TEST(PcModelLoad, RefusesAnImagePastTheSegmentAndAnOverlongTail) {
  PcModel m(MachineConfig{});
  // Both limits are met exactly: 0x100 + 0xFF00 is the full 64 KB, and a count byte, 126
  // characters and a carriage return fill the 128 bytes from 0x80 to 0xFF. One more character
  // would push the carriage return to 0x100, onto the image.
  EXPECT_NO_THROW(m.load(std::vector<uint8_t>(0xFF00, 1), std::string(126, 'a')));
  EXPECT_THROW(m.load(std::vector<uint8_t>(0xFF01, 1), ""), std::length_error);
  EXPECT_THROW(m.load({}, std::string(127, 'a')), std::length_error);
}

// ---- The teletype console --------------------------------------------------

TEST(PcModelConsole, TeletypeKeepsAttributesAndFollowsControlCodes) {
  struct Case {
    const char* what;
    uint8_t row, col;   // cursor before
    std::string bytes;  // written to handle 1
    uint8_t end_row, end_col;
    int bells;
  };
  // In the wrap case, x lands at 3,78 and y at 3,79, the cursor moves to 4,0, and z lands there,
  // leaving the cursor at 4,1.
  const Case cases[] = {
      {"plain characters move the cursor on", 3, 5, "ab", 3, 7, 0},
      {"CR goes to column 0 of the same row", 3, 5, "ab\r", 3, 0, 0},
      {"LF goes to the next row, same column", 3, 5, "\n", 4, 5, 0},
      {"BS goes one column left", 3, 5, "\b\b", 3, 3, 0},
      {"BS stops at column 0", 3, 1, "\b\b\b", 3, 0, 0},
      {"BEL rings and moves nothing", 3, 5, "\a\a", 3, 5, 2},
      {"column 79 wraps to the next row", 3, 78, "xyz", 4, 1, 0},
      {"CR LF on a middle row", 10, 40, "\r\n", 11, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new model for each row of the table keeps bells, console_bytes and the cursor from
    // carrying over.
    PcModel m(MachineConfig{});
    paint(m, 0x1F);
    m.cursor_row = c.row;
    m.cursor_col = c.col;
    Regs r = regs(0x4000, 1, static_cast<uint16_t>(c.bytes.size()), 0x300);
    poke(m, 0x300, c.bytes);
    ASSERT_EQ(m.int21(r), Service::done);
    EXPECT_FALSE(r.carry);
    // AX counts the bytes accepted, control codes included, so "\b\b\b" reports 3 although no cell
    // was written.
    EXPECT_EQ(r.ax, c.bytes.size());
    EXPECT_EQ(m.cursor_row, c.end_row);
    EXPECT_EQ(m.cursor_col, c.end_col);
    EXPECT_EQ(m.bells, c.bells);
    // The record holds the raw byte stream and not what became visible: backspaces and bells are
    // in it too.
    EXPECT_EQ(std::string(m.console_bytes.begin(), m.console_bytes.end()), c.bytes);
    // Checking the whole screen also catches a stray attribute written outside the cells under
    // test.
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) ASSERT_EQ(m.cell_attr(row, col), 0x1F);
    }
  }
}

TEST(PcModelConsole, PrintableBytesLandAndControlBytesTakeNoCell) {
  PcModel m(MachineConfig{});
  paint(m, 0x4E);
  m.cursor_row = 2;
  m.cursor_col = 78;
  // These bytes go straight to the teletype without the DOS call, so the test depends on
  // console_put() alone.
  for (uint8_t ch : std::string("AB\bC\a\rD")) m.console_put(ch);
  // A at 2,78, B at 2,79 and the wrap; BS stays at column 0; C, then CR and D over it.
  EXPECT_EQ(m.cell_char(2, 78), 'A');
  EXPECT_EQ(m.cell_char(2, 79), 'B');
  EXPECT_EQ(m.cell_char(3, 0), 'D');
  // The bell arrives while the cursor stands at 3,1. Had it been drawn as a character, the painted
  // '.' would be gone.
  EXPECT_EQ(m.cell_char(3, 1), '.');
  EXPECT_EQ(m.cell_attr(3, 0), 0x4E);
  EXPECT_EQ(m.cursor_row, 3);
  EXPECT_EQ(m.cursor_col, 1);
}

TEST(PcModelConsole, WritingPastRow24ScrollsTheScreenUpWithABlankBottomRow) {
  PcModel m(MachineConfig{});
  paint(m, 0x1F);
  // Each row gets its own letter in column 0, 'a' for row 0 to 'y' for row 24, so a scroll can be
  // read off from where the letters end up.
  for (int row = 0; row < 25; ++row) m.segment(0xB800)[row * 160] = static_cast<uint8_t>('a' + row);
  // This one cell differs from the painted 0x1F, which shows that the new bottom row takes its
  // attribute from the cell under the cursor and not from the rest of the screen.
  m.segment(0xB800)[24 * 160 + 2 * 5 + 1] = 0x2A;  // attribute under the cursor
  m.cursor_row = 24;
  m.cursor_col = 5;
  m.console_put('\n');
  EXPECT_EQ(m.cursor_row, 24);
  // A line feed keeps the column even when it scrolls.
  EXPECT_EQ(m.cursor_col, 5);
  EXPECT_EQ(m.cell_char(0, 0), 'b');  // row 1 moved to row 0
  EXPECT_EQ(m.cell_char(23, 0), 'y');
  EXPECT_EQ(m.row_text(24), std::string(80, ' '));
  EXPECT_EQ(m.cell_attr(24, 0), 0x2A);
  EXPECT_EQ(m.cell_attr(24, 79), 0x2A);

  // A wrap off the last column of row 24 scrolls too.
  m.cursor_col = 79;
  // The character is stored at 24,79 before the wrap scrolls the screen, so it is found one row
  // higher afterwards. This is the second scroll, hence 'c' in row 0.
  m.console_put('Z');
  EXPECT_EQ(m.cursor_row, 24);
  EXPECT_EQ(m.cursor_col, 0);
  EXPECT_EQ(m.cell_char(23, 79), 'Z');
  EXPECT_EQ(m.cell_char(0, 0), 'c');
}

TEST(PcModelConsole, RedirectedStandardOutputBypassesTheScreen) {
  MachineConfig config;
  config.stdout_redirected = true;
  PcModel m(config);
  paint(m, 0x07);
  poke(m, 0x300, "hi\r\n");
  Regs w = regs(0x4000, 1, 4, 0x300);
  ASSERT_EQ(m.int21(w), Service::done);
  EXPECT_EQ(w.ax, 4);
  // The bell code is sent through AH=02h to show that single characters are redirected like block
  // writes: it is appended to stdout_bytes as a plain byte and nothing rings.
  Regs c = regs(0x0200, 0, 0, 0x07);
  ASSERT_EQ(m.int21(c), Service::done);
  EXPECT_EQ(std::string(m.stdout_bytes.begin(), m.stdout_bytes.end()), "hi\r\n\a");
  EXPECT_TRUE(m.console_bytes.empty());
  EXPECT_EQ(m.bells, 0);
  // The painted '.' and the cursor still at column 0 show that the teletype was not run at all.
  EXPECT_EQ(m.cell_char(0, 0), '.');
  EXPECT_EQ(m.cursor_col, 0);
}

TEST(PcModelConsole, CharacterOutputGoesThroughTheTeletype) {
  PcModel m(MachineConfig{});
  paint(m, 0x1F);
  // AH=02h takes its character in DL. The attribute checked below is the painted one, as for a
  // write to handle 1.
  Regs r = regs(0x0200, 0, 0, 'Q');
  ASSERT_EQ(m.int21(r), Service::done);
  EXPECT_EQ(m.cell_char(0, 0), 'Q');
  EXPECT_EQ(m.cell_attr(0, 0), 0x1F);
  EXPECT_EQ(m.cursor_col, 1);
}

// ---- Video BIOS --------------------------------------------------------------

TEST(PcModelVideo, ScrollWindowBlanksOrMovesOnlyInsideTheWindow) {
  PcModel m(MachineConfig{});
  paint(m, 0x1F);
  // Column 3 holds a letter for its row, so a move and a blank can be told apart from the dots
  // around them.
  for (int row = 0; row < 25; ++row) m.segment(0xB800)[row * 160 + 2 * 3] = 'a' + row;

  // AL = 0 blanks the whole window. BH is the fill attribute, CX the top left corner and DX the
  // bottom right one, each with the row in the high byte and the column in the low byte.
  Regs clear = regs(0x0600, 0x7000, 0x0102, 0x0305);  // rows 1-3, columns 2-5
  ASSERT_EQ(m.int10(clear), Service::done);
  EXPECT_EQ(m.row_text(0).substr(0, 7), "...a...");
  for (int row = 1; row <= 3; ++row) {
    // Columns 0, 1 and 6 lie outside the window and keep their dots; both edges, columns 2 and 5,
    // are inside.
    EXPECT_EQ(m.row_text(row).substr(0, 7), "..    .");
    EXPECT_EQ(m.cell_attr(row, 2), 0x70);
    EXPECT_EQ(m.cell_attr(row, 6), 0x1F);
  }
  EXPECT_EQ(m.row_text(4).substr(0, 7), "...e...");

  // Rows 10 to 14 hold 'k' to 'o'. After moving up by two, row 10 has the 'm' of row 12, row 12
  // has the 'o' of row 14, and rows 13 and 14 are blank in 0x4E. Row 15 is below the window and
  // keeps its 'p'.
  Regs up = regs(0x0602, 0x4E00, 0x0A03, 0x0E03);  // rows 10-14, column 3, up by 2
  ASSERT_EQ(m.int10(up), Service::done);
  EXPECT_EQ(m.cell_char(10, 3), 'm');
  EXPECT_EQ(m.cell_char(12, 3), 'o');
  EXPECT_EQ(m.cell_char(13, 3), ' ');
  EXPECT_EQ(m.cell_attr(14, 3), 0x4E);
  EXPECT_EQ(m.cell_char(15, 3), 'p');

  // 0x184F is row 24, column 79, so this window is the entire screen.
  Regs whole = regs(0x0600, 0x0700, 0x0000, 0x184F);
  ASSERT_EQ(m.int10(whole), Service::done);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(m.row_text(row), std::string(80, ' '));
  EXPECT_EQ(m.cell_attr(24, 79), 0x07);
}

TEST(PcModelVideo, WriteCharacterServicesLeaveTheCursorAndHonourTheAttributeRule) {
  PcModel m(MachineConfig{});
  paint(m, 0x1F);
  // DH = 5 and DL = 0x10 place the cursor at row 5, column 16, where both writes below start.
  Regs pos = regs(0x0200, 0, 0, 0x0510);
  ASSERT_EQ(m.int10(pos), Service::done);

  Regs with_attr = regs(0x0941, 0x004E, 3);  // 'A' in 0x4E, three times
  ASSERT_EQ(m.int10(with_attr), Service::done);
  // BL holds 0x99 only to show that AH=0Ah ignores it: the cell keeps the 0x4E given by the write
  // before.
  Regs char_only = regs(0x0A42, 0x0099, 1);  // 'B', attribute kept
  ASSERT_EQ(m.int10(char_only), Service::done);

  // The slice starts one column before the cursor. 'B' replaced the first of the three 'A's,
  // because the first write had not moved the cursor.
  EXPECT_EQ(m.row_text(5).substr(15, 5), ".BAA.");
  EXPECT_EQ(m.cell_attr(5, 16), 0x4E);
  EXPECT_EQ(m.cell_attr(5, 17), 0x4E);
  EXPECT_EQ(m.cell_attr(5, 19), 0x1F);
  EXPECT_EQ(m.cursor_row, 5);
  EXPECT_EQ(m.cursor_col, 0x10);

  Regs control = regs(0x0907, 0x0070, 1);  // control codes are characters here
  ASSERT_EQ(m.int10(control), Service::done);
  EXPECT_EQ(m.cell_char(5, 16), 0x07);
  // The same code 0x07 rings when it goes through the teletype; here it is stored in the cell and
  // the bell count stays at zero.
  EXPECT_EQ(m.bells, 0);
}

TEST(PcModelVideo, CursorPositionShapeAndBorder) {
  MachineConfig config;
  config.cursor_start = 0x0B;
  config.cursor_end = 0x0C;
  config.cursor_row = 7;
  config.cursor_col = 9;
  PcModel m(config);
  Regs read = regs(0x0300);
  ASSERT_EQ(m.int10(read), Service::done);
  // DX packs row 7 and column 9; CX packs the start and end lines of the cursor shape in the same
  // way.
  EXPECT_EQ(read.dx, 0x0709);
  EXPECT_EQ(read.cx, 0x0B0C);

  // Bit 5 of the start line, 0x20, is the usual way to hide the cursor. The page jump tests look
  // for the same value.
  Regs shape = regs(0x0100, 0, 0x2000);
  Regs pos = regs(0x0200, 0, 0, 0x1822);
  // AH=0Bh with BH = 0 sets the border from BL.
  Regs border = regs(0x0B00, 0x0001);
  ASSERT_EQ(m.int10(shape), Service::done);
  ASSERT_EQ(m.int10(pos), Service::done);
  ASSERT_EQ(m.int10(border), Service::done);
  // Reading back through AH=03h checks that the set services and the read service share one state,
  // and that setting the border disturbed neither the position nor the shape.
  Regs again = regs(0x0300);
  ASSERT_EQ(m.int10(again), Service::done);
  EXPECT_EQ(again.dx, 0x1822);
  EXPECT_EQ(again.cx, 0x2000);
  EXPECT_EQ(m.border, 1);
}

TEST(PcModelVideo, AdapterAnswersFollowTheConfiguredDisplay) {
  using pc::EgaAnswer;
  // The first fields configure the machine and the last three are the answers expected. An
  // equipment_video of -1 forces nothing, so the equipment bits follow the colour flag: 2 for
  // colour, 3 for mono.
  struct Case {
    const char* what;
    bool colour;
    EgaAnswer ega;
    int equipment_video;
    uint16_t ega_bx;     // BX after 12h with BX 0x0010
    uint16_t equipment;  // bits 4-5 of the equipment word
    uint16_t segment;    // where the BIOS draws
  };
  // An EGA answer decides the segment even against the equipment bits: with mono on a colour list
  // the bits stay 2 but drawing goes to 0xB000. Without an EGA the bits decide, 3 giving 0xB000
  // and the other values 0xB800.
  const Case cases[] = {
      {"colour display, EGA as the display", true, EgaAnswer::per_display, -1, 0x0003, 2, 0xB800},
      {"mono display, EGA as the display", false, EgaAnswer::per_display, -1, 0x0103, 3, 0xB000},
      {"EGA says mono on a colour list", true, EgaAnswer::monochrome, -1, 0x0103, 2, 0xB000},
      {"EGA says colour on a mono list", false, EgaAnswer::colour, -1, 0x0003, 3, 0xB800},
      {"no EGA, colour list", true, EgaAnswer::none, -1, 0x0010, 2, 0xB800},
      {"no EGA, mono list", false, EgaAnswer::none, -1, 0x0010, 3, 0xB000},
      {"no EGA, 40 x 25 colour bits", true, EgaAnswer::none, 1, 0x0010, 1, 0xB800},
      {"no EGA, bits 0", false, EgaAnswer::none, 0, 0x0010, 0, 0xB800},
      {"no EGA, forced bits 3", true, EgaAnswer::none, 3, 0x0010, 3, 0xB000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineConfig config;
    config.colour = c.colour;
    config.ega = c.ega;
    config.equipment_video = c.equipment_video;
    PcModel m(config);
    // With no EGA the service leaves BX as it was passed, 0x0010, and that unchanged value is how
    // a caller recognises its absence. Otherwise BH becomes 0 for colour or 1 for mono.
    Regs ega = regs(0x1200, 0x0010);
    ASSERT_EQ(m.int10(ega), Service::done);
    EXPECT_EQ(ega.bx, c.ega_bx);
    Regs eq = regs(0);
    ASSERT_EQ(m.int11(eq), Service::done);
    EXPECT_EQ((eq.ax >> 4) & 3, c.equipment);
    EXPECT_EQ(m.video_segment(), c.segment);

    // The BIOS writes into that adapter's memory, and the cell readers read it.
    Regs put = regs(0x0958, 0x0070, 1);
    ASSERT_EQ(m.int10(put), Service::done);
    // The raw memory and the cell reader are both checked, so a reader fixed to one segment would
    // fail on the rows that draw in the other.
    EXPECT_EQ(m.segment(c.segment)[0], 'X');
    EXPECT_EQ(m.cell_char(0, 0), 'X');
  }
}

// ---- Ports -------------------------------------------------------------------

// A read of a port that must be modelled.
uint8_t read_port(PcModel& m, uint16_t port) {
  // The value is returned even if the expectation fails, so the calling test goes on and reports
  // its own checks as well.
  uint8_t value = 0;
  EXPECT_EQ(m.in(port, value), Service::done) << m.last_error;
  return value;
}

TEST(PcModelPorts, EachRetraceWaitTakesTwoReadsOrOneWhenAlreadyInRetrace) {
  PcModel m(MachineConfig{});
  // Bit 3 is the vertical retrace flag. A first read finds it clear and the next finds it set, so
  // a polling loop ends after two reads, and the model counts one wait when the flag is seen set.
  EXPECT_EQ(read_port(m, 0x3DA) & 0x08, 0);
  EXPECT_EQ(read_port(m, 0x3DA) & 0x08, 0x08);
  EXPECT_EQ(m.retrace_waits, 1);
  EXPECT_EQ(m.retrace_reads, 2);
  // Forcing the state makes the next read find the flag set at once: one more wait, but only one
  // more read, 3 in total.
  m.in_retrace = true;
  EXPECT_EQ(read_port(m, 0x3DA) & 0x08, 0x08);
  EXPECT_EQ(m.retrace_waits, 2);
  EXPECT_EQ(m.retrace_reads, 3);

  EXPECT_EQ(m.out(0x3D8, 0x09), Service::done);
  EXPECT_EQ(m.out(0x3D8, 0x29), Service::done);
  // Writes to the mode port are kept as a list, so their order and values can be checked as well
  // as their number.
  EXPECT_EQ(m.port_3d8_writes, (std::vector<uint8_t>{0x09, 0x29}));
}

TEST(PcModelPorts, OtherPortsFailLoudly) {
  PcModel m(MachineConfig{});
  uint8_t value = 0;
  // Direction matters: 0x3D8 is modelled for writing and 0x3DA for reading, and each is refused
  // the other way round.
  EXPECT_EQ(m.in(0x3D8, value), Service::unsupported);
  EXPECT_NE(m.last_error.find("3D8"), std::string::npos) << m.last_error;
  // The refused read still fills in the value, replacing the 0 it was given.
  EXPECT_EQ(value, 0xFF);
  EXPECT_EQ(m.out(0x3DA, 1), Service::unsupported);
  EXPECT_NE(m.last_error.find("3DA"), std::string::npos) << m.last_error;
  EXPECT_EQ(m.in(0x60, value), Service::unsupported);
  EXPECT_TRUE(m.port_3d8_writes.empty());
}

// ---- Unmodelled services -------------------------------------------------------

TEST(PcModelServices, AServiceNotModelledIsUnsupportedAndNamed) {
  // The field named is the part of last_error that has to appear, so a failing run tells which
  // call was missing.
  struct Case {
    uint8_t interrupt;
    Regs r;
    const char* named;
  };
  // Several rows use a service that is modelled but with an argument that is not: cursor
  // positioning on page 1, a write to handle 2, closing handle 1, or a press count for button 2.
  // These must fail too, and not be treated as the supported case.
  const Case cases[] = {
      {0x10, regs(0x0E41), "INT 10h AH=0Eh"},
      {0x10, regs(0x0F00), "INT 10h AH=0Fh"},
      {0x10, regs(0x1200, 0x0030), "BL=30h"},
      {0x10, regs(0x0200, 0x0100), "AH=02h on display page BH=01h"},
      {0x10, regs(0x0B00, 0x0100), "AH=0Bh"},
      {0x21, regs(0x0900), "INT 21h AH=09h"},
      {0x21, regs(0x3D00), "INT 21h AH=3Dh"},
      {0x21, regs(0x4000, 2, 1, 0x300), "AH=40h on standard handle"},
      {0x21, regs(0x3E00, 1), "AH=3Eh on standard handle"},
      {0x33, regs(0x0003), "INT 33h AX=03h"},
      {0x33, regs(0x0005, 2), "button BX=02h"},
      {0x16, regs(0x0000), "INT 16h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    PcModel m(MachineConfig{});
    // The call takes the registers by reference and the table is const, so it works on a copy.
    Regs r = c.r;
    // Going through interrupt() and not int10() or int21() directly also covers the dispatch by
    // number, including 0x16, which has no service here.
    EXPECT_EQ(m.interrupt(c.interrupt, r), Service::unsupported);
    EXPECT_NE(m.last_error.find(c.named), std::string::npos) << m.last_error;
  }
}

// ---- Mouse driver --------------------------------------------------------------

TEST(PcModelMouse, ResetAnswersWhenADriverIsThere) {
  for (bool mouse : {true, false}) {
    MachineConfig config;
    config.mouse = mouse;
    PcModel m(config);
    Regs r = regs(0x0000);
    ASSERT_EQ(m.int33(r), Service::done);
    EXPECT_EQ(r.ax, mouse ? 0xFFFF : 0x0000);
    // BX is the number of buttons and is checked only where a driver answers.
    if (mouse) EXPECT_EQ(r.bx, 2);
  }
}

TEST(PcModelMouse, CountersRestartOnReadAndTheHeldStateStays) {
  PcModel m(MachineConfig{});
  InputStep step;
  step.left_presses = 3;
  step.right_presses = 1;
  step.left_held = true;
  step.motion_vertical = -12;
  step.motion_horizontal = 40;
  m.make_pending(step);

  // AX=0005h takes the button in BX, 0 for left and 1 for right. It returns the held state in AX
  // and the presses since the last read in BX.
  Regs left = regs(0x0005, 0);
  ASSERT_EQ(m.int33(left), Service::done);
  EXPECT_EQ(left.ax, 1);  // held
  EXPECT_EQ(left.bx, 3);
  Regs left_again = regs(0x0005, 0);
  ASSERT_EQ(m.int33(left_again), Service::done);
  EXPECT_EQ(left_again.ax, 1);  // still held, no new press
  EXPECT_EQ(left_again.bx, 0);

  Regs right = regs(0x0005, 1);
  ASSERT_EQ(m.int33(right), Service::done);
  EXPECT_EQ(right.bx, 1);
  // The count in the model itself is back at zero after the read, which is what lets the input
  // become "nothing pending" again.
  EXPECT_EQ(m.right_presses, 0);

  // AX=000Bh returns horizontal motion in CX and vertical motion in DX as signed 16-bit values,
  // hence the casts: -12 travels as 0xFFF4.
  Regs motion = regs(0x000B);
  ASSERT_EQ(m.int33(motion), Service::done);
  EXPECT_EQ(static_cast<int16_t>(motion.dx), -12);
  EXPECT_EQ(static_cast<int16_t>(motion.cx), 40);
  Regs motion_again = regs(0x000B);
  ASSERT_EQ(m.int33(motion_again), Service::done);
  EXPECT_EQ(motion_again.cx, 0);
  EXPECT_EQ(motion_again.dx, 0);

  // A step states whether the button is held from then on, so even an otherwise empty step
  // releases it.
  InputStep release;  // left_held false
  m.make_pending(release);
  Regs after = regs(0x0005, 0);
  ASSERT_EQ(m.int33(after), Service::done);
  EXPECT_EQ(after.ax, 0);
}

TEST(PcModelMouse, ResetKeepsCountsSoTheViewerMustDropThem) {
  PcModel m(MachineConfig{});
  m.motion_vertical = 30;
  Regs reset = regs(0x0000);
  ASSERT_EQ(m.int33(reset), Service::done);
  // A viewer that resets the mouse therefore still sees the earlier motion until it reads the
  // counters through AX=000Bh, which restarts them.
  EXPECT_EQ(m.motion_vertical, 30);
}

TEST(PcModelMouse, WithoutADriverMouseActionsAreLostAndNeverPending) {
  MachineConfig config;
  config.mouse = false;
  PcModel m(config);
  InputStep step;
  step.left_presses = 1;
  step.motion_vertical = 20;
  m.make_pending(step);
  // If the lost actions counted as pending, a status call would go on answering "no key" without
  // asking the host for more input, and the run would not move on.
  EXPECT_TRUE(m.nothing_pending());
  EXPECT_EQ(m.left_presses, 0);
  Regs r = regs(0x0005, 0);
  // Reading the buttons without a driver is an error of the caller, so it fails loudly where the
  // reset merely answers 0.
  EXPECT_EQ(m.int33(r), Service::unsupported);
}

// ---- Keyboard input and the input host ------------------------------------------

// A host that records how it was asked.
class RecordingHost : public pc::Host {
 public:
  explicit RecordingHost(std::vector<InputStep> steps) : steps_(std::move(steps)) {}
  // The question is noted before the check for remaining steps, so the call that finds the host
  // spent is recorded too.
  bool next_input(InputStep& step, bool keyboard_only) override {
    asked.push_back(keyboard_only);
    if (next_ >= steps_.size()) return false;
    step = steps_[next_++];
    return true;
  }
  // One entry per call, holding its keyboard_only flag: false when a status call asked, true when
  // a blocking keyboard read did.
  std::vector<bool> asked;

 private:
  std::vector<InputStep> steps_;
  size_t next_ = 0;
};

TEST(PcModelInput, StatusAsksTheHostOnlyWhenNothingIsPending) {
  // The '+' puts the key and the click into one step, so both become pending from a single
  // question to the host.
  RecordingHost host(pc::parse_script("PgDn+Lclick"));
  PcModel m(MachineConfig{}, &host);

  Regs status = regs(0x0B00);
  ASSERT_EQ(m.int21(status), Service::done);
  EXPECT_EQ(status.al(), 0xFF);
  EXPECT_EQ(host.asked, std::vector<bool>{false});

  // An extended key takes two reads, first 0 and then its scan code. The call leaves AH in place,
  // so the same registers serve for the second read.
  Regs read = regs(0x0700);
  ASSERT_EQ(m.int21(read), Service::done);
  EXPECT_EQ(read.al(), 0x00);
  ASSERT_EQ(m.int21(read), Service::done);
  EXPECT_EQ(read.al(), 0x51);

  // The press is still pending: 0 at once, the host is not asked.
  Regs again = regs(0x0B00);
  ASSERT_EQ(m.int21(again), Service::done);
  EXPECT_EQ(again.al(), 0x00);
  EXPECT_EQ(host.asked.size(), 1u);
  EXPECT_EQ(m.left_presses, 1);

  // Once the press is read the next status asks, and the spent host stops the run.
  Regs press = regs(0x0005, 0);
  // This read brings the press count to zero, which empties the last pending part of the step.
  ASSERT_EQ(m.int33(press), Service::done);
  Regs last = regs(0x0B00);
  EXPECT_EQ(m.int21(last), Service::stopped);
  EXPECT_EQ(host.asked, (std::vector<bool>{false, false}));
  // The three status calls are counted, the last one included although it stopped; the two
  // keyboard reads are not.
  EXPECT_EQ(m.input_polls, 3);
}

TEST(PcModelInput, KeyboardReadsAskForKeysUntilAByteComesAndKeepMouseParts) {
  // The first two steps bring no key, so a single read has to ask three times before it gets 'a'.
  RecordingHost host(pc::parse_script("Lclick Mv:11 'a'"));
  PcModel m(MachineConfig{}, &host);
  Regs read = regs(0x0800);
  ASSERT_EQ(m.int21(read), Service::done);
  EXPECT_EQ(read.al(), 'a');
  EXPECT_EQ(host.asked, (std::vector<bool>{true, true, true}));
  // The mouse parts passed over on the way are kept for a later mouse call and not thrown away.
  EXPECT_EQ(m.left_presses, 1);
  EXPECT_EQ(m.motion_vertical, 11);

  Regs more = regs(0x0800);
  EXPECT_EQ(m.int21(more), Service::stopped);
}

TEST(PcModelInput, NoHostMeansStoppedAtTheFirstWait) {
  PcModel m(MachineConfig{});
  Regs status = regs(0x0B00);
  EXPECT_EQ(m.int21(status), Service::stopped);
  Regs read = regs(0x0700);
  EXPECT_EQ(m.int21(read), Service::stopped);
  // With a byte already in the queue the read needs no host. The registers of the stopped call are
  // used again as they are.
  m.keyboard.push_back('k');
  EXPECT_EQ(m.int21(read), Service::done);
  EXPECT_EQ(read.al(), 'k');
}

TEST(PcModelInput, EndlessPollingWithUnreadMouseCountsFailsLoudly) {
  PcModel m(MachineConfig{});
  m.right_presses = 1;  // pending, but nothing reads the mouse
  Service s = Service::done;
  // The bound only keeps the test itself from running forever; the model has to give up before it
  // is reached.
  for (int i = 0; i < 200000 && s == Service::done; ++i) {
    Regs r = regs(0x0B00);
    s = m.int21(r);
  }
  EXPECT_EQ(s, Service::unsupported);
  // The message names the status service that was polled.
  EXPECT_NE(m.last_error.find("0Bh"), std::string::npos);
}

// ---- Scripts -------------------------------------------------------------------

TEST(PcModelScript, TokensBecomeSteps) {
  using Keys = std::vector<uint8_t>;
  struct Case {
    const char* script;
    std::vector<Keys> keys;  // keys of each step
  };
  // A quoted text gives one step per character, while '+' joins its parts into one step:
  // PgDn+'12'+Esc is a single step of five bytes. Extended keys are a zero followed by the scan
  // code, x: takes one or two hex digits, and blanks or tabs separate tokens.
  const Case cases[] = {
      {"", {}},
      {"Esc Enter Bksp Tab Space", {{0x1B}, {0x0D}, {0x08}, {0x09}, {0x20}}},
      {"F1 F7 F10 Shift-F6", {{0, 0x3B}, {0, 0x41}, {0, 0x44}, {0, 0x59}}},
      {"Home Up PgUp Left Right End Down PgDn",
       {{0, 0x47}, {0, 0x48}, {0, 0x49}, {0, 0x4B}, {0, 0x4D}, {0, 0x4F}, {0, 0x50}, {0, 0x51}}},
      {"Alt-Q Alt-F Alt-H Alt-M Alt-2 Alt-9 Alt-0",
       {{0, 0x10}, {0, 0x21}, {0, 0x23}, {0, 0x32}, {0, 0x79}, {0, 0x80}, {0, 0x81}}},
      {"'lord'", {{'l'}, {'o'}, {'r'}, {'d'}}},
      {"'a b'", {{'a'}, {' '}, {'b'}}},
      {"x:00 x:3b x:FF x:7", {{0x00}, {0x3B}, {0xFF}, {0x07}}},
      {"PgDn+'12'+Esc", {{0, 0x51, '1', '2', 0x1B}}},
      {"  Up\tDown  ", {{0, 0x48}, {0, 0x50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<InputStep> steps = pc::parse_script(c.script);
    // Stopping here on a wrong count keeps the loop below from indexing past the expected keys.
    ASSERT_EQ(steps.size(), c.keys.size());
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].keys, c.keys[i]) << i;
  }
}

// The held state is the one thing that passes from token to token while parsing; presses and
// motion belong to their own step.
TEST(PcModelScript, MouseTokensCountAndHoldAcrossSteps) {
  std::vector<InputStep> s =
      pc::parse_script("Lclick*3 Rclick Lhold PgDn Lrelease Mv:11 Mv:-11 Mh:5+Mv:2+Rclick*2");
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0].left_presses, 3);
  EXPECT_FALSE(s[0].left_held);
  EXPECT_EQ(s[1].right_presses, 1);
  // Lhold counts as a press as well as a hold, unlike Lclick, which leaves the button up.
  EXPECT_EQ(s[2].left_presses, 1);
  EXPECT_TRUE(s[2].left_held);
  EXPECT_TRUE(s[3].left_held);  // still held while PgDn waits
  EXPECT_EQ(s[3].left_presses, 0);
  // The release step has no key and no press, but must still exist, because the change of the held
  // state is all it carries.
  EXPECT_FALSE(s[4].left_held);
  EXPECT_TRUE(s[4].keys.empty());
  EXPECT_EQ(s[5].motion_vertical, 11);
  EXPECT_EQ(s[6].motion_vertical, -11);
  // Parts joined by '+' add up within one step, whichever kinds they are.
  EXPECT_EQ(s[7].motion_horizontal, 5);
  EXPECT_EQ(s[7].motion_vertical, 2);
  EXPECT_EQ(s[7].right_presses, 2);
}

TEST(PcModelScript, BadTokensAreRefusedByName) {
  // The list covers unknown names, wrong case, missing or malformed numbers, a repeat count of
  // zero, unclosed or empty quotes and stray joins. 40000 is too large for the signed 16-bit
  // motion count.
  const char* bad[] = {"PgDown",   "F11",     "Alt-?",    "alt-f",   "x:",  "x:123",
                       "x:GG",     "Lclick*", "Lclick*0", "Rclickx", "Mv:", "Mv:1.5",
                       "Mv:40000", "'open",   "''",       "Up+",     "+Up", "'a'b"};
  for (const char* script : bad) {
    SCOPED_TRACE(script);
    try {
      // The valid token in front shows that a bad one is found further along too, and that the
      // whole script is refused.
      pc::parse_script(std::string("Esc ") + script);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("script:"), std::string::npos) << e.what();
    }
  }
}

TEST(PcModelScript, ScriptHostHandsOutTheStepsInOrderThenStops) {
  pc::ScriptHost host(pc::parse_script("'x' Esc"));
  InputStep step;
  ASSERT_TRUE(host.next_input(step, false));
  EXPECT_EQ(step.keys, std::vector<uint8_t>{'x'});
  EXPECT_EQ(host.remaining(), 1u);
  // The script host gives its next step whether or not only keys are asked for.
  ASSERT_TRUE(host.next_input(step, true));
  EXPECT_EQ(step.keys, std::vector<uint8_t>{0x1B});
  EXPECT_FALSE(host.next_input(step, false));
}

// ---- Files ---------------------------------------------------------------------

TEST_F(FilesTest, CreateWriteCloseDeleteRoundTrip) {
  // The temporary stream is closed at the end of this statement, so the old contents are on disk
  // before the model opens the file.
  std::ofstream(dir / "OLD.TXT") << "old contents that must go";
  PcModel m(config);
  Regs c = create(m, "OLD.TXT");
  ASSERT_FALSE(c.carry);
  // Handles 0 to 4 are the standard DOS ones, so the first file gets 5 and the second 6.
  EXPECT_EQ(c.ax, 5);
  Regs second = create(m, "NEW.TXT");
  EXPECT_EQ(second.ax, 6);

  Regs w = write(m, c.ax, "line\r\n");
  EXPECT_FALSE(w.carry);
  EXPECT_EQ(w.ax, 6);
  // An empty write lands nothing, but it is still a call and counts in file_writes, which is why
  // three are expected below.
  write(m, c.ax, "");
  write(m, c.ax, "more");
  EXPECT_FALSE(close(m, c.ax).carry);
  EXPECT_EQ(read_text(dir / "OLD.TXT"), "line\r\nmore");
  EXPECT_EQ(m.file_writes, 3);

  Regs again = close(m, c.ax);  // closed already
  EXPECT_TRUE(again.carry);
  // Error 6 is DOS's invalid handle.
  EXPECT_EQ(again.ax, 6);
  Regs reuse = create(m, "OLD.TXT");  // the lowest free handle comes back, the file is cut
  EXPECT_EQ(reuse.ax, 5);
  EXPECT_EQ(read_text(dir / "OLD.TXT"), "");

  // The length 8 takes in the zero that ends the literal, which the delete service needs to find
  // the end of the name.
  poke(m, 0x200, std::string("NEW.TXT", 8));
  Regs del = regs(0x4100, 0, 0, 0x200);
  ASSERT_EQ(m.int21(del), Service::done);
  EXPECT_FALSE(del.carry);
  EXPECT_FALSE(std::filesystem::exists(dir / "NEW.TXT"));
  Regs del_again = regs(0x4100, 0, 0, 0x200);
  ASSERT_EQ(m.int21(del_again), Service::done);
  EXPECT_TRUE(del_again.carry);
  // Error 2 is DOS's file not found.
  EXPECT_EQ(del_again.ax, 2);
}

TEST_F(FilesTest, UnsafeNamesAreRefusedAndNothingIsWrittenOutside) {
  // A name is refused when it is empty, has a separator or a drive colon, or holds two dots in a
  // row anywhere, as in "A..B". Creating and deleting must apply the same rule and both answer
  // error 3, path not found.
  const char* names[] = {"", "../ESCAPE.TXT", "..", "A..B", "sub/X.TXT", "C:X.TXT", "\\X.TXT"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    PcModel m(config);
    Regs c = create(m, name);
    EXPECT_TRUE(c.carry);
    EXPECT_EQ(c.ax, 3);
    poke(m, 0x200, std::string(name) + std::string(1, '\0'));
    Regs d = regs(0x4100, 0, 0, 0x200);
    ASSERT_EQ(m.int21(d), Service::done);
    EXPECT_TRUE(d.carry);
    EXPECT_EQ(d.ax, 3);
  }
  // The parent is checked because that is where "../ESCAPE.TXT" would have landed.
  EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "ESCAPE.TXT"));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(FilesTest, InjectedFaultsFailTheWayTheyAreAsked) {
  struct Case {
    const char* what;
    pc::Faults faults;
    bool create_carry;
    std::vector<std::pair<bool, uint16_t>> writes;  // carry, AX of writes 0..2 ("abcd" each)
    bool close_carry;
    std::string landed;
  };
  pc::Faults refused;
  refused.create_refused = true;
  pc::Faults close_fails;
  close_fails.close_fails = true;
  // Writes are numbered from 0. The failed second write drops its four bytes, leaving 8 of 12, and
  // the short first write keeps "ab" of "abcd", leaving 10. A failing close reports error 6, yet
  // the data written before it is in the file.
  const Case cases[] = {
      {"no fault", {}, false, {{false, 4}, {false, 4}, {false, 4}}, false, "abcdabcdabcd"},
      {"second write fails",
       pc::failing_write(1),
       false,
       {{false, 4}, {true, 5}, {false, 4}},
       false,
       "abcdabcd"},
      {"first write short",
       pc::short_write(0),
       false,
       {{false, 2}, {false, 4}, {false, 4}},
       false,
       "ababcdabcd"},
      {"close fails",
       close_fails,
       false,
       {{false, 4}, {false, 4}, {false, 4}},
       true,
       "abcdabcdabcd"},
      {"create refused", refused, true, {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy keeps a fault of one row from reaching the next, while files_dir stays the same.
    MachineConfig cfg = config;
    cfg.faults = c.faults;
    PcModel m(cfg);
    Regs cr = create(m, "OUT.TXT");
    EXPECT_EQ(cr.carry, c.create_carry);
    if (c.create_carry) {
      EXPECT_EQ(cr.ax, 5);
      EXPECT_FALSE(std::filesystem::exists(dir / "OUT.TXT"));
      // A refused creation gives no handle, so there is nothing to write or close.
      continue;
    }
    for (size_t i = 0; i < c.writes.size(); ++i) {
      Regs w = write(m, cr.ax, "abcd");
      EXPECT_EQ(w.carry, c.writes[i].first) << i;
      EXPECT_EQ(w.ax, c.writes[i].second) << i;
    }
    Regs cl = close(m, cr.ax);
    EXPECT_EQ(cl.carry, c.close_carry);
    if (c.close_carry) EXPECT_EQ(cl.ax, 6);
    EXPECT_EQ(read_text(dir / "OUT.TXT"), c.landed);
    // Without this, a file from an earlier row would still be there when the refused creation
    // checks that none exists.
    std::filesystem::remove(dir / "OUT.TXT");
  }
}

// A file service that the host's system fails keeps the name and the
// system's cause of the first such failure, for the front-end to tell.
TEST_F(FilesTest, TheFirstHostFailureIsKeptWithItsCause) {
  // A directory under the wanted name makes the creation fail on the host. The link leads to
  // /dev/full, a Linux device that can be opened but fails writes with "no space left", so the two
  // causes arise at different calls.
  std::filesystem::create_directory(dir / "SUB.TXT");
  std::filesystem::create_symlink("/dev/full", dir / "FULL.TXT");
  {
    PcModel m(config);
    EXPECT_TRUE(create(m, "SUB.TXT").carry);
    EXPECT_EQ(m.file_error, "SUB.TXT: Is a directory");
  }
  {
    PcModel m(config);
    Regs c = create(m, "FULL.TXT");
    ASSERT_FALSE(c.carry);
    EXPECT_EQ(m.file_error, "");
    // The error comes back from the write itself, so the bytes must reach the host's system during
    // the call and not only at the close.
    EXPECT_TRUE(write(m, c.ax, "abcd").carry);
    EXPECT_EQ(m.file_error, "FULL.TXT: No space left on device");
    EXPECT_TRUE(create(m, "SUB.TXT").carry);
    // The later failure on SUB.TXT does not replace the first cause, which is the one worth
    // telling.
    EXPECT_EQ(m.file_error, "FULL.TXT: No space left on device");
  }
  {
    MachineConfig cfg = config;
    cfg.faults = pc::failing_write(0);
    cfg.faults.close_fails = true;
    PcModel m(cfg);
    Regs c = create(m, "OUT.TXT");
    EXPECT_TRUE(write(m, c.ax, "abcd").carry);
    EXPECT_TRUE(close(m, c.ax).carry);
    EXPECT_EQ(m.file_error, "") << "an injected fault has no cause on the host";
  }
}

TEST_F(FilesTest, UnknownHandlesAndTheSystemsCloseAtExit) {
  PcModel m(config);
  // Handle 9 was not opened, so the write is answered with error 6 and not treated as an
  // unmodelled service.
  Regs bad = write(m, 9, "x");
  EXPECT_TRUE(bad.carry);
  EXPECT_EQ(bad.ax, 6);
  Regs c = create(m, "KEEP.TXT");
  write(m, c.ax, "kept");
  // The program ends without closing its file; the contents checked below show that the exit does
  // it.
  Regs exit = regs(0x4C00);
  EXPECT_EQ(m.int21(exit), Service::exited);
  EXPECT_TRUE(m.exited);
  EXPECT_EQ(m.exit_code, 0);
  EXPECT_EQ(read_text(dir / "KEEP.TXT"), "kept");
  Regs after = write(m, c.ax, "lost");  // the handle died with the process
  EXPECT_TRUE(after.carry);
}

TEST(PcModelExit, ExitCarriesItsCode) {
  PcModel m(MachineConfig{});
  // The exit code is passed in AL, the low byte of AX.
  Regs r = regs(0x4C01);
  EXPECT_EQ(m.int21(r), Service::exited);
  EXPECT_EQ(m.exit_code, 1);
}

// ---- Printer -------------------------------------------------------------------

// Takes standard output and the printer, taking at most `room` printer
// bytes, and notes everything else the model tells.
class CollectingOutput : public pc::Host {
 public:
  // No input is ever given, so a wait ends the run as stopped; the log still shows that the
  // question was put.
  bool next_input(InputStep&, bool) override {
    told += "wait ";
    return false;
  }
  // The answer decides whether the change may go ahead: returning false makes the model refuse the
  // service.
  bool screen_changing() override {
    told += "screen ";
    return refuse_screen == false;
  }
  void console_output(const uint8_t* bytes, size_t count) override {
    console.append(reinterpret_cast<const char*>(bytes), count);
  }
  void bell() override { told += "bell "; }
  void input_wait(bool keyboard_only) override { told += keyboard_only ? "keys " : "status "; }
  void standard_output(const uint8_t* bytes, size_t count) override {
    out.append(reinterpret_cast<const char*>(bytes), count);
  }
  // Takes as much as room allows and returns that number, or -1 for a failed device. With room for
  // 3, two writes of 2 bytes return 2 and then 1.
  long printer(const uint8_t* bytes, size_t count) override {
    if (room < 0) return -1;
    size_t take = count < static_cast<size_t>(room) ? count : room;
    printed.append(reinterpret_cast<const char*>(bytes), take);
    room -= static_cast<long>(take);
    return static_cast<long>(take);
  }
  // The string told keeps the order of the notices across kinds, which separate counters could not
  // show.
  std::string out, printed, console, told;
  long room = 1000;
  bool refuse_screen = false;
};

TEST(PcModelPrinter, PrinterBytesAndPrinterFaults) {
  struct Case {
    const char* what;
    pc::Faults faults;
    std::vector<std::pair<bool, uint16_t>> writes;  // three writes of "ab"
    std::string printed;
  };
  pc::Faults fails;
  fails.printer_fails = true;
  // The write faults apply to the printer as they do to files, but a failure here is error 0x1D,
  // the DOS write fault.
  const Case cases[] = {
      {"printer ready", {}, {{false, 2}, {false, 2}, {false, 2}}, "ababab"},
      {"printer fails", fails, {{true, 0x1D}, {true, 0x1D}, {true, 0x1D}}, ""},
      {"second write fails", pc::failing_write(1), {{false, 2}, {true, 0x1D}, {false, 2}}, "abab"},
      {"first write short", pc::short_write(0), {{false, 1}, {false, 2}, {false, 2}}, "aabab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineConfig config;
    config.faults = c.faults;
    PcModel m(config);
    poke(m, 0x300, "ab");
    for (size_t i = 0; i < c.writes.size(); ++i) {
      // Handle 4 is the standard printer handle, so no file has to be created first.
      Regs w = regs(0x4000, 4, 2, 0x300);
      ASSERT_EQ(m.int21(w), Service::done);
      EXPECT_EQ(w.carry, c.writes[i].first) << i;
      EXPECT_EQ(w.ax, c.writes[i].second) << i;
    }
    EXPECT_EQ(std::string(m.printer_bytes.begin(), m.printer_bytes.end()), c.printed);
    // Failed and short writes count as well as full ones.
    EXPECT_EQ(m.file_writes, 3);
  }
}

TEST(PcModelPrinter, AHostTakesStandardOutputAndThePrinter) {
  CollectingOutput host;
  host.room = 3;
  MachineConfig config;
  config.stdout_redirected = true;
  // With keep_output off the model keeps no copy of its own, so the host's strings are the only
  // record; the empty vectors at the end check this.
  config.keep_output = false;
  PcModel m(config, &host);
  poke(m, 0x300, "abcd");
  Regs out = regs(0x4000, 1, 4, 0x300);
  ASSERT_EQ(m.int21(out), Service::done);
  Regs p1 = regs(0x4000, 4, 2, 0x300);
  ASSERT_EQ(m.int21(p1), Service::done);
  EXPECT_EQ(p1.ax, 2);
  Regs p2 = regs(0x4000, 4, 2, 0x300);
  ASSERT_EQ(m.int21(p2), Service::done);
  // A short write is no error: carry stays clear and only AX tells the caller that a byte was left
  // over.
  EXPECT_FALSE(p2.carry);
  EXPECT_EQ(p2.ax, 1);  // the device took one byte
  host.room = -1;
  Regs p3 = regs(0x4000, 4, 2, 0x300);
  ASSERT_EQ(m.int21(p3), Service::done);
  EXPECT_TRUE(p3.carry);
  EXPECT_EQ(host.out, "abcd");
  EXPECT_EQ(host.printed, "aba");
  EXPECT_TRUE(m.stdout_bytes.empty());
  EXPECT_TRUE(m.printer_bytes.empty());
}

// ---- What the host is told ---------------------------------------------------

TEST(PcModelHost, TheHostHearsOfScreenChangesOncePerWaitAndOfConsoleBytesAndBells) {
  CollectingOutput host;
  MachineConfig config;
  config.keep_output = false;
  PcModel m(config, &host);
  poke(m, 0x300, "hi\a");
  Regs console = regs(0x4000, 1, 3, 0x300);
  ASSERT_EQ(m.int21(console), Service::done);  // the console is no change of the screen
  EXPECT_EQ(host.console, "hi\a");
  EXPECT_TRUE(m.console_bytes.empty());
  Regs scroll = regs(0x0600, 0x0700, 0x0000, 0x184F);
  ASSERT_EQ(m.int10(scroll), Service::done);
  // This second change before a wait adds no further "screen" to the log.
  ASSERT_EQ(m.store_cell(0xB800, 0, 'A', 0x1E), Service::done);
  Regs wait = regs(0x0B00);
  EXPECT_EQ(m.int21(wait), Service::stopped);
  // The wait has ended the earlier announcement, so this change is told again. The log thus reads
  // bell, screen for the scroll, status and wait for the poll, and screen for this byte.
  ASSERT_EQ(m.store_byte(0xB800, 1, 0x70), Service::done);
  EXPECT_EQ(host.told, "bell screen status wait screen ");

  host.refuse_screen = true;
  // Another wait is needed first: the last change was already announced, and the host is asked
  // again only for the first change after a wait.
  EXPECT_EQ(m.int21(wait), Service::stopped);
  Regs border = regs(0x0B00, 0x0001);
  EXPECT_EQ(m.int10(border), Service::refused);
  EXPECT_EQ(m.border, 0);  // nothing changed
}

TEST(PcModelHost, TheScreenViewNamesTheRowsWrittenSinceItWasLastTaken) {
  struct Case {
    const char* what;
    // A plain function pointer suffices because the lambdas in the table capture nothing.
    void (*act)(PcModel&);
    // Bit n stands for row n, so rows 1 and 2 give 6 and all 25 rows give 0x1FFFFFF.
    uint32_t rows;
  };
  // A row takes 160 bytes. The fill of 20 cells from offset 300 covers bytes 300 to 339 and
  // crosses the row border at 320, so it marks rows 1 and 2. Offset 4000 is 25 x 160, the first
  // byte behind the visible screen.
  const Case cases[] = {
      {"a cell of row 2", [](PcModel& m) { m.store_cell(0xB800, 2 * 160 + 6, 'x', 7); }, 1u << 2},
      {"the attribute byte ending row 0", [](PcModel& m) { m.store_byte(0xB800, 159, 0x70); },
       1u << 0},
      {"a fill across rows 1 and 2", [](PcModel& m) { m.fill(0xB800, 300, ' ', 7, 20); },
       (1u << 1) | (1u << 2)},
      {"the full fill", [](PcModel& m) { m.fill(0xB800, 0, ' ', 7, 8192); }, 0x1FFFFFF},
      {"behind the 25 rows", [](PcModel& m) { m.fill(0xB800, 4000, ' ', 7, 100); }, 0},
      {"the other adapter's memory", [](PcModel& m) { m.store_cell(0xB000, 0, 'x', 7); }, 0},
      {"the teletype", [](PcModel& m) { m.console_put('x'); }, 1u << 3},
      {"a scroll of rows 4 to 5",
       [](PcModel& m) {
         // The window runs from row 4, column 0 to row 5, column 79, and both rows are marked, the
         // moved one and the blanked one.
         Regs r = regs(0x0601, 0x0700, 0x0400, 0x054F);
         m.int10(r);
       },
       (1u << 4) | (1u << 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineConfig config;
    // The teletype case writes at the cursor, so this is what makes its expected row 3; the other
    // cases do not depend on it.
    config.cursor_row = 3;
    PcModel m(config);
    EXPECT_EQ(m.take_screen().changed_rows, 0u);
    c.act(m);
    pc::ScreenView v = m.take_screen();
    EXPECT_EQ(v.changed_rows, c.rows);
    // The view points at the video memory itself and holds no copy, so later writes show through
    // it.
    EXPECT_EQ(v.cells, m.segment(0xB800));
    EXPECT_FALSE(v.monochrome);
    // Taking the view clears the marks, so a second look without a change in between reports no
    // rows.
    EXPECT_EQ(m.take_screen().changed_rows, 0u);
  }
}

}  // namespace
