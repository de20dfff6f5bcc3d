// Start-up on colour and monochrome displays, display detection, and what
// the ordinary exit leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"
#include "../platform/native/native_run.h"
#include "../viewer/viewer.h"

namespace {

using scenario::Scenario;
using scenario::Target;

class StartupExit : public scenario::OnTargets {
 protected:
  scenario::Outcome go(Scenario s) {
    scenario::Outcome out = scenario::run(s, GetParam());
    EXPECT_FALSE(out.unsupported()) << out.pc->last_error;
    return out;
  }
  static Scenario five_lines() {
    Scenario s;
    s.document = scenario::numbered_lines(5);
    s.machine.cursor_start = 0x0B;
    s.machine.cursor_end = 0x0C;
    return s;
  }
};

// Every cell of the 16 KB fill, character and attribute.
::testing::AssertionResult filled(scenario::Outcome& out, uint16_t segment, int from_cell,
                                  uint8_t ch, uint8_t attr) {
  const uint8_t* video = out.pc->segment(segment);
  for (int cell = from_cell; cell < 8192; ++cell)
    if (video[2 * cell] != ch || video[2 * cell + 1] != attr)
      return ::testing::AssertionFailure() << "cell " << cell << " holds " << int(video[2 * cell])
                                           << "/" << int(video[2 * cell + 1]);
  return ::testing::AssertionSuccess();
}

TEST_P(StartupExit, ColourStartUpFillsInTheNormalAttributeAndDrawsTheFirstPage) {
  scenario::Outcome out = go(five_lines());
  ASSERT_FALSE(out.exited());
  const Variables& v = out.vars();
  EXPECT_EQ(v.video_segment, 0xB800);
  EXPECT_EQ(v.page_attr, 0x1F);
  EXPECT_EQ(v.saved_cursor_start, 0x0B);
  EXPECT_EQ(v.saved_cursor_end, 0x0C);
  EXPECT_EQ(v.mouse_present, 1);
  // The full fill: one retrace wait, blanks in 0x1F beyond the screen, border
  // blue from the background of 0x1F, blinking off.
  EXPECT_EQ(out.pc->retrace_waits, 1);
  EXPECT_TRUE(filled(out, 0xB800, 2000, ' ', 0x1F));
  EXPECT_EQ(out.pc->border, 1);
  EXPECT_EQ(out.pc->port_3d8_writes, std::vector<uint8_t>{0x09});
  // The first page, before any key: line 0 on row 0, the text area's rest
  // blanked with 0x00, the status line on row 24, the cursor hidden on 24,78.
  EXPECT_EQ(out.row(0).substr(0, 6), "line 0");
  EXPECT_EQ(out.ch(0, 6), 0x00);
  EXPECT_EQ(out.attr(0, 0), 0x1F);
  EXPECT_EQ(out.row(4).substr(0, 6), "line 4");
  EXPECT_EQ(out.ch(5, 0), 0x00);
  EXPECT_EQ(out.attr(5, 0), 0x1F);
  EXPECT_EQ(out.ch(24, 1), 'E');
  EXPECT_EQ(out.attr(24, 1), 0x4E);
  EXPECT_EQ(out.pc->cursor_start, 0x20);
  EXPECT_EQ(out.pc->cursor_end, 0x00);
  EXPECT_EQ(out.pc->cursor_row, 24);
  EXPECT_EQ(out.pc->cursor_col, 78);
}

TEST_P(StartupExit, MonochromeStartUpClearsThroughTheBiosAndTouchesNoPort) {
  Scenario s = five_lines();
  s.machine.colour = false;
  scenario::Outcome out = go(s);
  ASSERT_FALSE(out.exited());
  EXPECT_EQ(out.vars().video_segment, 0xB000);
  EXPECT_EQ(out.vars().page_attr, 0x07);
  EXPECT_EQ(out.pc->retrace_reads, 0);
  EXPECT_TRUE(out.pc->port_3d8_writes.empty());
  EXPECT_EQ(out.pc->border, 0);
  // Lines begin in 0x07; the direct blanking of the text area is in normal_attr.
  EXPECT_EQ(out.row(0).substr(0, 6), "line 0");
  EXPECT_EQ(out.attr(0, 0), 0x07);
  EXPECT_EQ(out.ch(5, 0), 0x00);
  EXPECT_EQ(out.attr(5, 0), 0x1F);
  // Column 79 of row 24 keeps the BIOS clear.
  EXPECT_EQ(out.ch(24, 79), ' ');
  EXPECT_EQ(out.attr(24, 79), 0x07);
}

TEST_P(StartupExit, EgaAnswerWinsOverTheEquipmentList) {
  struct Case {
    const char* what;
    pc::EgaAnswer ega;
    bool colour;          // the adapter the model holds
    int equipment_video;  // bits 4-5 of the equipment word, -1: by the adapter
    uint16_t segment;
  };
  const std::vector<Case> cases = {
      {"EGA colour over equipment monochrome", pc::EgaAnswer::colour, false, 3, 0xB800},
      {"EGA monochrome over equipment colour", pc::EgaAnswer::monochrome, true, 2, 0xB000},
      {"no EGA, equipment 80x25 monochrome", pc::EgaAnswer::none, false, 3, 0xB000},
      {"no EGA, equipment 80x25 colour", pc::EgaAnswer::none, true, 2, 0xB800},
      {"no EGA, equipment 40x25 colour", pc::EgaAnswer::none, true, 1, 0xB800},
      {"no EGA, equipment 0", pc::EgaAnswer::none, true, 0, 0xB800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s = five_lines();
    s.machine.ega = c.ega;
    s.machine.colour = c.colour;
    s.machine.equipment_video = c.equipment_video;
    scenario::Outcome out = go(s);
    EXPECT_EQ(out.vars().video_segment, c.segment);
  }
}

// ESC: BIOS clear, status line, then the fill in 0x07, black border,
// blinking off, cursor on 24,34 in the shape found at start-up, exit code 0.
TEST_P(StartupExit, EscLeavesABlankScreenAndTheSavedCursor) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    Scenario s = five_lines();
    s.machine.colour = colour;
    s.script = "Esc";
    scenario::Outcome out = go(s);
    ASSERT_TRUE(out.exited());
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_TRUE(filled(out, colour ? 0xB800 : 0xB000, 0, ' ', 0x07));
    EXPECT_EQ(out.pc->border, 0);
    ASSERT_FALSE(out.pc->port_3d8_writes.empty());
    EXPECT_EQ(out.pc->port_3d8_writes.back(), 0x09);
    EXPECT_EQ(out.pc->port_3d8_writes.size(), colour ? 2u : 1u);
    EXPECT_EQ(out.pc->retrace_waits, colour ? 2 : 1);
    EXPECT_EQ(out.pc->cursor_row, 24);
    EXPECT_EQ(out.pc->cursor_col, 34);
    EXPECT_EQ(out.pc->cursor_start, 0x0B);
    EXPECT_EQ(out.pc->cursor_end, 0x0C);
    EXPECT_EQ(out.vars().page_attr, 0x07);
  }
}

TEST_P(StartupExit, NoMouseDriverLeavesTheMouseAbsent) {
  Scenario s = five_lines();
  s.machine.mouse = false;
  s.script = "PgDn";
  scenario::Outcome out = go(s);
  ASSERT_FALSE(out.exited());
  EXPECT_EQ(out.vars().mouse_present, 0);
}

// highlight_match runs on every turn, also on one that draws nothing: after
// F5 the match is forgotten and its screen column is taken again from column 0.
TEST_P(StartupExit, EveryTurnTakesTheMatchColumnAgain) {
  Scenario s = five_lines();
  s.document[3] = "\tab zq";
  s.script = "F7 'zq' Enter";
  scenario::Outcome found = go(s);
  ASSERT_EQ(found.vars().match_shown, 1);
  EXPECT_EQ(found.vars().match_screen_col, 11);
  s.script += " F5";
  scenario::Outcome forgotten = go(s);
  EXPECT_EQ(forgotten.vars().match_shown, 0);
  EXPECT_EQ(forgotten.vars().match_screen_col, 0);
  EXPECT_EQ(forgotten.attr(3, 11), 0x4E) << "the painted cells stay until the next draw";
}

INSTANTIATE_ON_TARGETS(StartupExit);

// ---- The retrace wait ------------------------------------------------------

// The wait returns on the first read that finds bit 3 of port 0x3DA set: at
// once during a retrace, with no wait for the retrace to end first.
TEST(WaitRetrace, ReturnsOnTheFirstReadThatFindsTheRetrace) {
  struct Case {
    const char* what;
    bool in_retrace;  // the retrace is on when the wait begins
    long reads;       // reads of port 0x3DA
  };
  for (const Case& c : {Case{"during a retrace", true, 1}, Case{"before a retrace", false, 2}}) {
    SCOPED_TRACE(c.what);
    pc::PcModel model(pc::MachineConfig{});
    model.in_retrace = c.in_retrace;
    ASSERT_EQ(native::run_routine(model, 0, viewer::wait_retrace), native::RunEnd::returned);
    EXPECT_EQ(model.retrace_reads, c.reads);
    EXPECT_EQ(model.retrace_waits, 1);
  }
}

}  // namespace
