// Page drawing into video memory (colour markers, tabs, long lines, short
// pages, retrace waits), pages through standard output, and the status line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"

namespace {

using scenario::Scenario;
using scenario::Target;

const std::string kStatus =
    " ESC:Exit   F1:Help   F/R:Find/Repeat   #:Page   Home   End   PgUp  \x18\x19  PgDn   ";
const std::string kPauseStatus =
    " Press Any Key to Continue                                         ESC to Quit ";

struct Cell {
  int row, col;
  uint8_t ch, attr;
};

class PageDrawing : public scenario::OnTargets {
 protected:
  scenario::Outcome go(const Scenario& s) {
    scenario::Outcome out = scenario::run(s, GetParam());
    EXPECT_FALSE(out.unsupported()) << out.pc->last_error;
    EXPECT_FALSE(out.exited());
    return out;
  }
  static void expect_cells(const scenario::Outcome& out, const std::vector<Cell>& cells) {
    for (const Cell& c : cells) {
      EXPECT_EQ(out.ch(c.row, c.col), c.ch) << "row " << c.row << " col " << c.col;
      EXPECT_EQ(out.attr(c.row, c.col), c.attr) << "row " << c.row << " col " << c.col;
    }
  }
};

// ---- Colour markers and tabs ---------------------------------------------------
// Markers of the shipped header: 0xE0 -> 0x20, 0xE1 -> 0x50, 0xE2 -> 0x07;
// normal_attr 0x1F, page_attr 0x1F on colour and 0x07 on monochrome.

struct Drawing {
  const char* what;
  std::vector<std::string> lines;
  bool colour;
  std::vector<Cell> cells;
};

TEST_P(PageDrawing, MarkersSwitchTheAttributeAndTakeNoCell) {
  const std::vector<Drawing> cases = {
      {"a marker switches, the same again goes to normal_attr",
       {"ab\xE0"
        "cd\xE0"
        "ef"},
       true,
       {{0, 0, 'a', 0x1F},
        {0, 1, 'b', 0x1F},
        {0, 2, 'c', 0x20},
        {0, 3, 'd', 0x20},
        {0, 4, 'e', 0x1F},
        {0, 5, 'f', 0x1F},
        {0, 6, 0x00, 0x1F}}},
      {"two markers: the first again gives its own attribute",
       {"\xE0"
        "a\xE1"
        "b\xE0"
        "c"},
       true,
       {{0, 0, 'a', 0x20}, {0, 1, 'b', 0x50}, {0, 2, 'c', 0x20}}},
      {"the attribute carries over lines, an empty one included",
       {"x\xE1y", "z", "", "w\xE1v"},
       true,
       {{0, 1, 'y', 0x50},
        {1, 0, 'z', 0x50},
        {2, 0, 0x00, 0x1F},
        {3, 0, 'w', 0x50},
        {3, 1, 'v', 0x1F}}},
      {"a marker of the attribute in force switches to normal_attr",
       {"\xE2"
        "a\xE2"
        "b"},
       true,
       {{0, 0, 'a', 0x07}, {0, 1, 'b', 0x1F}}},
      {"monochrome: lines start in 0x07, a marker twice returns to normal_attr",
       {"p",
        "\xE0"
        "a\xE0"
        "b"},
       false,
       {{0, 0, 'p', 0x07}, {1, 0, 'a', 0x20}, {1, 1, 'b', 0x1F}}},
      {"monochrome: a marker of attribute 0x07 switches straight to normal_attr",
       {"\xE2"
        "a"},
       false,
       {{0, 0, 'a', 0x1F}}},
      {"a tab is 8 blanks in the attribute in force, no tab stops",
       {"abc\tD", "\xE0\tx"},
       true,
       {{0, 2, 'c', 0x1F},
        {0, 3, ' ', 0x1F},
        {0, 10, ' ', 0x1F},
        {0, 11, 'D', 0x1F},
        {1, 0, ' ', 0x20},
        {1, 7, ' ', 0x20},
        {1, 8, 'x', 0x20}}},
      {"the chapter mark and 0xFF are one cell each",
       {std::string("\t \x00G", 4), "\xFF"},
       true,
       {{0, 8, ' ', 0x1F}, {0, 9, 0x00, 0x1F}, {0, 10, 'G', 0x1F}, {1, 0, 0xFF, 0x1F}}},
  };
  for (const Drawing& d : cases) {
    SCOPED_TRACE(d.what);
    Scenario s;
    s.document = d.lines;
    s.machine.colour = d.colour;
    expect_cells(go(s), d.cells);
  }
}

TEST_P(PageDrawing, OfTwoMarkersWithOneByteOnlyTheFirstActs) {
  Scenario s;
  s.document = {
      "\xE0"
      "a\xE0"
      "b"};
  s.header.marker_byte[1] = 0xE0;
  expect_cells(go(s), {{0, 0, 'a', 0x20}, {0, 1, 'b', 0x1F}});
}

// Headers other than the shipped one: the tab is tested before the markers,
// and a marker compares attribute values, whichever marker set the one in force.
TEST_P(PageDrawing, MarkerRulesUnderOtherHeaders) {
  struct Header {
    const char* what;
    int marker;  // which marker is changed
    uint8_t attr, byte;
    std::string line;
    std::vector<Cell> cells;
  };
  const std::vector<Header> cases = {
      {"a marker byte 0x09 is a tab", 0, 0x20, 0x09, "\tx", {{0, 7, ' ', 0x1F}, {0, 8, 'x', 0x1F}}},
      {"a second marker of the attribute in force goes to normal_attr",
       1,
       0x20,
       0xE1,
       "\xE0"
       "a\xE1"
       "b\xE1"
       "c",
       {{0, 0, 'a', 0x20}, {0, 1, 'b', 0x1F}, {0, 2, 'c', 0x20}}},
  };
  for (const Header& h : cases) {
    SCOPED_TRACE(h.what);
    Scenario s;
    s.document = {h.line};
    s.header.marker_attr[h.marker] = h.attr;
    s.header.marker_byte[h.marker] = h.byte;
    expect_cells(go(s), h.cells);
  }
}

TEST_P(PageDrawing, EveryPageStartsInThePageAttribute) {
  Scenario s;
  s.document = scenario::numbered_lines(30);
  s.document[23] =
      "\xE0"
      "x";
  scenario::Outcome first = go(s);
  EXPECT_EQ(first.attr(23, 0), 0x20);
  s.script = "PgDn";
  scenario::Outcome second = go(s);
  EXPECT_EQ(second.ch(0, 0), 'l');
  EXPECT_EQ(second.attr(0, 0), 0x1F);
}

// ---- Long lines and short pages -------------------------------------------------

TEST_P(PageDrawing, LinesWiderThan80CellsRunOnIntoTheNextRow) {
  Scenario s;
  s.document = {std::string(100, 'W'), "ab"};
  scenario::Outcome out = go(s);
  EXPECT_EQ(out.row(0), std::string(80, 'W'));
  // The next line overwrites the run-on as far as it reaches; the rest stays.
  expect_cells(out, {{1, 0, 'a', 0x1F},
                     {1, 1, 'b', 0x1F},
                     {1, 2, 'W', 0x1F},
                     {1, 19, 'W', 0x1F},
                     {1, 20, 0x00, 0x1F}});
}

TEST_P(PageDrawing, TheLastLineOfAFullPageRunsOverTheStatusLine) {
  Scenario s;
  s.document = scenario::numbered_lines(24);
  s.document[23] = std::string(90, 'Z');
  scenario::Outcome out = go(s);
  expect_cells(out, {{24, 0, 'Z', 0x1F}, {24, 9, 'Z', 0x1F}, {24, 10, uint8_t(kStatus[10]), 0x4E}});
}

TEST_P(PageDrawing, ShortPagesLeaveTheRowsBelowBlank) {
  struct Page {
    const char* what;
    int lines;
    std::string script;
    int shown;  // rows with text
    uint16_t first, next;
  };
  const std::vector<Page> pages = {
      {"a document of 5 lines", 5, "", 5, 0, 5},
      {"exactly 24 lines: a full page", 24, "", 24, 0, 24},
      {"six lines left", 30, "PgDn", 6, 24, 30},
      {"one line left", 25, "PgDn", 1, 24, 25},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.what);
    Scenario s;
    s.document = scenario::numbered_lines(p.lines);
    s.script = p.script;
    scenario::Outcome out = go(s);
    for (int row = 0; row < 24; ++row) {
      if (row < p.shown) {
        const std::string text = "line " + std::to_string(p.first + row);
        EXPECT_EQ(out.row(row).substr(0, text.size()), text);
        EXPECT_EQ(out.ch(row, int(text.size())), 0x00) << "row " << row;
      } else {
        EXPECT_EQ(out.ch(row, 0), 0x00) << "row " << row;
        EXPECT_EQ(out.attr(row, 0), 0x1F) << "row " << row;
      }
    }
    EXPECT_EQ(out.vars().top_line, p.first);
    EXPECT_EQ(out.vars().next_line, p.next);
  }
}

// ---- Retrace waits under /c ---------------------------------------------------------

// One wait for the start-up fill, and under /c one before the blanking of
// the text area and one before each character cell (none for a tab's blanks
// or a marker byte).
TEST_P(PageDrawing, RetraceWaitsOnlyUnderTheSwitch) {
  struct Waits {
    const char* what;
    std::string tail;
    bool colour;
    std::vector<std::string> lines;
    long waits;
  };
  const std::vector<Waits> cases = {
      {"no switch: the fill alone",
       "",
       true,
       {"ab\tc\xE0"
        "d"},
       1},
      {"/c: fill, blanking, four cells",
       " /c",
       true,
       {"ab\tc\xE0"
        "d"},
       6},
      {"/c with an empty line", " /c", true, {""}, 2},
      {"/c on monochrome: no fill at start-up",
       " /c",
       false,
       {"ab\tc\xE0"
        "d",
        "e"},
       6},
  };
  for (const Waits& w : cases) {
    SCOPED_TRACE(w.what);
    Scenario s;
    s.document = w.lines;
    s.tail = w.tail;
    s.machine.colour = w.colour;
    scenario::Outcome out = go(s);
    EXPECT_EQ(out.vars().no_retrace_wait, w.tail.empty() ? 1 : 0);
    EXPECT_EQ(out.pc->retrace_waits, w.waits);
  }
}

// ---- Pages through standard output ------------------------------------------------------

TEST_P(PageDrawing, StandardOutputPagesExpandTabsAndEndShortLinesWithCrLf) {
  Scenario s;
  s.tail = " /s";
  s.machine.stdout_redirected = true;
  const std::string wide_by_tabs = std::string(10, '\t') + "d";  // 11 stored, 81 cells
  s.document = {"\tAb",
                "",
                std::string("x\xE0\x00y", 4),
                std::string(79, 'a'),
                std::string(80, 'b'),
                "c",
                wide_by_tabs,
                "e"};
  scenario::Outcome out = go(s);
  const std::string expected = std::string(8, ' ') + "Ab\r\n" + "\r\n" +
                               std::string("x\xE0\x00y\r\n", 6) + std::string(79, 'a') + "\r\n" +
                               std::string(80, 'b') + "c\r\n" + std::string(80, ' ') + "d\r\n" +
                               "e\r\n";
  EXPECT_EQ(out.stdout_text(), expected);
  EXPECT_EQ(out.vars().next_line, 8);
  // The text area blanked through the BIOS in page_attr, the status line
  // drawn with the page, the cursor on the match position (none: 0,0).
  expect_cells(out, {{0, 0, ' ', 0x1F}, {23, 79, ' ', 0x1F}, {24, 1, 'E', 0x4E}});
  EXPECT_EQ(out.pc->cursor_row, 0);
  EXPECT_EQ(out.pc->cursor_col, 0);
}

// After a standard-output page the cursor stands on the match: its row in the
// page and its byte index in the stored line (not the screen column past the tab).
TEST_P(PageDrawing, StandardOutputPagesLeaveTheCursorOnTheMatch) {
  struct Place {
    const char* what;
    bool redirected;
  };
  for (const Place& p : {Place{"on screen", false}, Place{"redirected", true}}) {
    SCOPED_TRACE(p.what);
    Scenario s;
    s.tail = " /s";
    s.machine.stdout_redirected = p.redirected;
    s.document = scenario::numbered_lines(40);
    s.document[29] = "\tab zq";
    s.script = "F7 'zq' Enter";
    scenario::Outcome out = go(s);
    ASSERT_EQ(out.vars().match_shown, 1);
    EXPECT_EQ(out.vars().top_line, 24);
    EXPECT_EQ(out.vars().next_line, 40);
    EXPECT_EQ(out.pc->cursor_row, 5);
    EXPECT_EQ(out.pc->cursor_col, 4);
  }
}

TEST_P(PageDrawing, StandardOutputPagesOnScreenKeepTheBlankedAttribute) {
  Scenario s;
  s.tail = " /s";
  s.document = scenario::numbered_lines(30);
  s.document[1] = "x\xE0y";
  scenario::Outcome first = go(s);
  s.script = "PgDn";
  expect_cells(first, {{0, 0, 'l', 0x1F}, {1, 1, 0xE0, 0x1F}, {1, 2, 'y', 0x1F}});
  scenario::Outcome second = go(s);
  EXPECT_EQ(second.row(0).substr(0, 7), "line 24");
  EXPECT_EQ(second.row(5).substr(0, 7), "line 29");
  EXPECT_EQ(second.row(6), std::string(80, ' '));
  EXPECT_EQ(second.vars().next_line, 30);
}

// A stored line of 80 or more bytes gets no CR LF: on row 23 it runs on into
// row 24, and the next standard-output page draws the status line again.
TEST_P(PageDrawing, StandardOutputPagesDrawTheStatusLineAgain) {
  Scenario s;
  s.tail = " /s";
  s.document = scenario::numbered_lines(30);
  s.document[23] = std::string(100, 'Z');
  scenario::Outcome first = go(s);
  EXPECT_EQ(first.row(24).substr(0, 20), std::string(20, 'Z'));
  s.script = "PgDn";
  scenario::Outcome second = go(s);
  EXPECT_EQ(second.row(24).substr(0, 79), kStatus);
}

// ---- The status line ---------------------------------------------------------------------

TEST_P(PageDrawing, TheStatusLineTakes79CellsInTheStatusAttribute) {
  struct Status {
    const char* what;
    std::string tail;
    bool colour;
    const std::string& text;
    uint8_t col79_attr;  // column 79 keeps the start-up clear
  };
  const std::vector<Status> cases = {
      {"colour", "", true, kStatus, 0x1F},
      {"monochrome", "", false, kStatus, 0x07},
      {"pause mode", " /p", true, kPauseStatus, 0x1F},
  };
  for (const Status& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    s.document = scenario::numbered_lines(3);
    s.tail = c.tail;
    s.machine.colour = c.colour;
    scenario::Outcome out = go(s);
    ASSERT_EQ(c.text.size(), 79u);
    for (int col = 0; col < 79; ++col) {
      EXPECT_EQ(out.ch(24, col), uint8_t(c.text[col])) << "col " << col;
      EXPECT_EQ(out.attr(24, col), 0x4E) << "col " << col;
    }
    EXPECT_EQ(out.ch(24, 79), ' ');
    EXPECT_EQ(out.attr(24, 79), c.col79_attr);
  }
}

TEST_P(PageDrawing, TheStatusLineShowsTheArrowsAndLeavesTheCursorOnColumn78) {
  Scenario s;
  s.document = scenario::numbered_lines(3);
  scenario::Outcome out = go(s);
  EXPECT_EQ(out.ch(24, 68), 0x18);
  EXPECT_EQ(out.ch(24, 69), 0x19);
  // The direct drawing does not move the cursor that the initial status left.
  EXPECT_EQ(out.pc->cursor_row, 24);
  EXPECT_EQ(out.pc->cursor_col, 78);
}

INSTANTIATE_ON_TARGETS(PageDrawing);

}  // namespace
