// The match highlight: its attribute on colour and monochrome, the screen
// column past tabs and marker bytes, cells past column 79, pages through
// standard output, and a highlight left painted once the match is forgotten.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

using scenario::Scenario;
using scenario::Target;

class Highlight : public scenario::OnTargets {
 protected:
  // 60 numbered lines with line 30 (row 6 of the page at 24) replaced.
  scenario::Outcome go(const std::string& line30, const std::string& script,
                       const std::string& tail = "", bool colour = true,
                       uint8_t status_attr = 0x4E) {
    Scenario s;
    s.document = scenario::numbered_lines(60);
    s.document[30] = line30;
    s.script = script;
    s.tail = tail;
    s.machine.colour = colour;
    s.header.status_attr = status_attr;
    s.header.normal_attr = 0x70;  // apart from every highlight attribute tested
    scenario::Outcome out = scenario::run(s, GetParam());
    EXPECT_FALSE(out.unsupported()) << out.pc->last_error;
    return out;
  }
};

// Columns of `row` whose attribute is `attr`.
std::vector<int> cells_in(const scenario::Outcome& out, int row, uint8_t attr) {
  std::vector<int> cols;
  for (int c = 0; c < 80; ++c)
    if (out.attr(row, c) == attr) cols.push_back(c);
  return cols;
}

// Status attribute with bit 3 on colour, 0xF0 on monochrome; only the
// attribute bytes of the matched cells change.
TEST_P(Highlight, PaintsTheMatchedCellsInTheHighlightAttribute) {
  struct Case {
    bool colour;
    uint8_t status, highlight, page;
  };
  const std::vector<Case> cases = {
      {true, 0x17, 0x1F, 0x70},
      {true, 0x4E, 0x4E, 0x70},  // bit 3 already set: the status line's own attribute
      {true, 0x30, 0x38, 0x70},
      {false, 0x4E, 0xF0, 0x07},  // monochrome: 0xF0 whatever the status attribute
      {false, 0x17, 0xF0, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.colour ? "colour " : "mono ") << int(c.status));
    scenario::Outcome out = go("the zq word", "F7 'zq' Enter", "", c.colour, c.status);
    ASSERT_EQ(out.vars().match_shown, 1);
    EXPECT_EQ(out.attr(6, 4), c.highlight);
    EXPECT_EQ(out.attr(6, 5), c.highlight);
    EXPECT_EQ(out.attr(6, 3), c.page);
    EXPECT_EQ(out.attr(6, 6), c.page);
    EXPECT_EQ(out.row(6).substr(0, 11), "the zq word") << "characters untouched";
  }
}

// Each tab before the match adds 7 columns, each marker byte before it takes
// one away; what stands after the match's start changes nothing.
TEST_P(Highlight, FindsTheScreenColumnPastTabsAndMarkerBytes) {
  struct Case {
    const char* what;
    std::string line, pattern;
    int col;  // first painted column
  };
  const std::vector<Case> cases = {
      {"at the start", "zq here", "zq", 0},
      {"a tab and three blanks", "\t   abzq", "zq", 13},
      {"two markers",
       "\xE0"
       "ab\xE1zq",
       "zq", 2},
      {"the third marker and a tab", "\t\xE2zq", "zq", 8},
      {"markers and tabs behind", "zq\xE0\t\xE1", "zq", 0},
      {"twelve characters", "\tabcdefghijklmn", "abcdefghijkl", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Twelve characters end the input themselves.
    std::string enter = c.pattern.size() < 12 ? " Enter" : "";
    scenario::Outcome out = go(c.line, "F7 '" + c.pattern + "'" + enter);
    ASSERT_EQ(out.vars().match_shown, 1);
    EXPECT_EQ(out.vars().match_screen_col, c.col);
    std::vector<int> painted;
    for (int i = 0; i < int(c.pattern.size()); ++i) painted.push_back(c.col + i);
    EXPECT_EQ(cells_in(out, 6, 0x4E), painted);
  }
}

// A column of 80 or more paints the following row, where an over-long line goes on.
TEST_P(Highlight, PaintsPastColumn79IntoTheNextRow) {
  scenario::Outcome out = go(std::string(82, '.') + "zq", "F7 'zq' Enter");
  EXPECT_EQ(out.vars().match_screen_col, 82);
  EXPECT_EQ(cells_in(out, 6, 0x4E), std::vector<int>{});
  EXPECT_EQ(cells_in(out, 7, 0x4E), (std::vector<int>{2, 3}));
}

// With /s the cells are painted in video memory at the column of the video
// drawing, where the marker bytes take no cell.
TEST_P(Highlight, PaintsVideoMemoryUnderStandardOutputPages) {
  scenario::Outcome out =
      go("\xE0"
         "ab\xE1zq",
         "F7 'zq' Enter", " /s");
  ASSERT_EQ(out.vars().match_shown, 1);
  EXPECT_EQ(cells_in(out, 6, 0x4E), (std::vector<int>{2, 3}));
}

// A key that starts no search forgets the match but leaves its cells
// painted; the next draw of the page paints no highlight.
TEST_P(Highlight, AForgottenMatchStaysPaintedUntilThePageIsDrawnAgain) {
  scenario::Outcome kept = go("the zq word", "F7 'zq' Enter F5");
  EXPECT_EQ(kept.vars().match_shown, 0);
  EXPECT_EQ(cells_in(kept, 6, 0x4E), (std::vector<int>{4, 5}));
  scenario::Outcome redrawn = go("the zq word", "F7 'zq' Enter F5 PgDn");
  EXPECT_EQ(redrawn.vars().top_line, 24);
  EXPECT_EQ(cells_in(redrawn, 6, 0x4E), std::vector<int>{});
}

// The screen column comes from the match's own line, also past 256 pages
// (the page from line 6192 for a match in line 6200).
TEST_P(Highlight, TakesTheColumnFromTheMatchLinePastPage256) {
  Scenario s;
  s.document.assign(6210, "x");
  s.document[6200] = "\tzq";
  s.script = "F7 'zq' Enter";
  scenario::Outcome out = scenario::run(s, GetParam());
  ASSERT_FALSE(out.unsupported()) << out.pc->last_error;
  ASSERT_EQ(out.vars().top_line, 6192);
  ASSERT_EQ(out.vars().match_row, 8);
  EXPECT_EQ(out.vars().match_screen_col, 8);
  EXPECT_EQ(cells_in(out, 8, 0x4E), (std::vector<int>{8, 9}));
  EXPECT_EQ(out.row(8).substr(8, 2), "zq") << "the cells hold the match";
}

// A chapter search paints the one cell of its mark byte.
TEST_P(Highlight, AChapterSearchPaintsOneCell) {
  scenario::Outcome out = go(std::string("\t \0Job   1", 10), "F2");
  ASSERT_EQ(out.vars().search_from, 30);
  EXPECT_EQ(cells_in(out, 6, 0x4E), std::vector<int>{9});
}

INSTANTIATE_ON_TARGETS(Highlight);

}  // namespace
