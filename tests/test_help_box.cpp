// The help box: its window over the page in the third marker's attribute
// (0x0F on monochrome), the keys that close it, and the page drawn again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"

namespace {

using scenario::Scenario;
using scenario::Target;

// 60 lines that fill every column, so the page shows beside and below the box.
std::vector<std::string> full_lines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) lines.push_back(std::string(80, char('a' + i % 26)));
  return lines;
}

// The 39 characters of help line r.
std::string help_line(int r) {
  const uint8_t* line = kImageAtLoad.help_text + 41 * r;
  return std::string(line, line + 39);
}

class HelpBox : public scenario::OnTargets {
 protected:
  scenario::Outcome go(const std::string& script, bool colour = true, const std::string& tail = "",
                       bool redirected = false) {
    Scenario s;
    s.document = full_lines();
    s.header.marker_attr[2] = 0x30;  // the window attribute on colour
    s.script = script;
    s.tail = tail;
    s.machine.colour = colour;
    s.machine.stdout_redirected = redirected;
    scenario::Outcome out = scenario::run(s, GetParam());
    EXPECT_FALSE(out.unsupported()) << out.pc->last_error;
    EXPECT_FALSE(out.exited());
    return out;
  }
};

// Rows 0-16, columns 0-40 blanked in the window attribute, the box written
// into rows 0-15, columns 0-38; the page shows around it.
TEST_P(HelpBox, ShowsTheBoxInAWindowOverThePage) {
  struct Case {
    bool colour;
    uint8_t window, page;
  };
  for (const Case& c : {Case{true, 0x30, 0x1F}, Case{false, 0x0F, 0x07}}) {
    SCOPED_TRACE(c.colour ? "colour" : "monochrome");
    scenario::Outcome out = go("PgDn F1", c.colour);
    ASSERT_TRUE(out.stopped());
    for (int r = 0; r <= 16; ++r) {
      SCOPED_TRACE(r);
      std::string row = out.row(r);
      EXPECT_EQ(row.substr(0, 41), (r < 16 ? help_line(r) : std::string(39, ' ')) + "  ");
      for (int col = 0; col <= 40; ++col) ASSERT_EQ(out.attr(r, col), c.window) << col;
      EXPECT_EQ(row[41], char('a' + (24 + r) % 26)) << "the page beside the window";
      EXPECT_EQ(out.attr(r, 41), c.page);
    }
    EXPECT_EQ(out.row(17).substr(0, 41), std::string(41, char('a' + 41 % 26)));
    EXPECT_EQ(out.pc->cursor_row, 16);
    EXPECT_EQ(out.pc->cursor_col, 0);
    EXPECT_EQ(out.pc->cursor_start, 0x20) << "the cursor stays hidden";
  }
}

// Keys, the left button and motion leave the box; ESC or the right button
// close it, the page on show is drawn again and the run goes on.
TEST_P(HelpBox, OnlyEscAndTheRightButtonCloseIt) {
  const std::string ignored = "PgDn F1 'x' Enter PgDn F1 F7 Alt-F Lclick Mv:20 Mv:-20";
  scenario::Outcome open = go(ignored);
  ASSERT_TRUE(open.stopped());
  EXPECT_EQ(open.row(0).substr(0, 39), help_line(0));
  const uint8_t* text = kImageAtLoad.help_text;
  EXPECT_EQ(open.console_text(), std::string(text, text + kHelpTextSize)) << "written once";

  for (const char* close : {"Esc", "Rclick"}) {
    SCOPED_TRACE(close);
    scenario::Outcome out = go(ignored + " " + close);
    EXPECT_EQ(out.vars().top_line, 24);
    EXPECT_EQ(out.vars().next_line, 48);
    EXPECT_EQ(out.vars().restore_view, 0);
    EXPECT_EQ(out.row(0), std::string(80, 'y')) << "line 24 again";
    EXPECT_EQ(out.attr(0, 0), 0x1F);
  }
}

// A highlighted match is forgotten: the page comes back without it.
TEST_P(HelpBox, ClosingDrawsThePageWithoutTheHighlight) {
  scenario::Outcome out = go("F7 'ccc' Enter F1 Esc");
  EXPECT_EQ(out.vars().match_shown, 0);
  EXPECT_EQ(out.vars().top_line, 0);
  for (int col = 0; col < 80; ++col) ASSERT_EQ(out.attr(2, col), 0x1F) << col;
}

// With /s the box shows the same way; with standard output redirected its
// text goes there and the screen shows the blank window alone.
TEST_P(HelpBox, StandardOutputModes) {
  scenario::Outcome std_pages = go("F1", true, " /s");
  for (int r = 0; r < 16; ++r) EXPECT_EQ(std_pages.row(r).substr(0, 39), help_line(r)) << r;
  scenario::Outcome closed = go("F1 Esc", true, " /s");
  EXPECT_EQ(closed.row(0), std::string(80, 'a'));

  scenario::Outcome redirected = go("F1", true, "", true);
  const uint8_t* text = kImageAtLoad.help_text;
  EXPECT_EQ(redirected.stdout_text(), std::string(text, text + kHelpTextSize));
  EXPECT_EQ(redirected.row(0).substr(0, 41), std::string(41, ' '));
}

INSTANTIATE_ON_TARGETS(HelpBox);

}  // namespace
