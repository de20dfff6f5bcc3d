// The page-number jump: the prompt on the status line, the entry to a page,
// the pages outside the document, and the keys that open no prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"

namespace {

using scenario::Target;

class PageJump : public scenario::OnTargets {
 protected:
  scenario::Outcome go(const std::string& script, int lines = 449) {
    return scenario::run_numbered(script, lines, GetParam());
  }
};

std::string status_text() {
  const uint8_t* t = kImageAtLoad.status_text;
  return std::string(t, t + kStatusTextSize);
}

// The digit opens " Page:     " over columns 44-54 (status attribute kept),
// is not echoed, and the cursor waits visible at column 51.
TEST_P(PageJump, PromptCoversColumns44To54AndWaitsAtColumn51) {
  scenario::Outcome out = go("'5'");
  ASSERT_TRUE(out.stopped());
  std::string expected = status_text();
  expected.replace(44, 11, " Page:     ");
  EXPECT_EQ(out.row(24).substr(0, 79), expected);
  for (int col = 44; col <= 54; ++col) EXPECT_EQ(out.attr(24, col), 0x4E) << col;
  EXPECT_EQ(out.pc->cursor_row, 24);
  EXPECT_EQ(out.pc->cursor_col, 51);
  EXPECT_EQ(out.pc->cursor_start, 0x06) << "the shape saved at start-up";
  EXPECT_EQ(out.pc->cursor_end, 0x07);
}

// Whatever the entry, the status line comes back and the cursor is hidden.
TEST_P(PageJump, RestoresTheStatusLineAndHidesTheCursorOnEveryWayOut) {
  for (const char* script : {"'5' '12' Enter", "'5' Esc", "'5' '123'", "'5' Enter"}) {
    SCOPED_TRACE(script);
    scenario::Outcome out = go(script);
    EXPECT_EQ(out.row(24).substr(0, 79), status_text());
    EXPECT_EQ(out.pc->cursor_start, 0x20);
  }
}

// Entries on 449 lines (pages 1-19, the last from line 432), from the page
// at 24. A drawn page leaves next_line 24 lines further (or at 449);
// nothing drawn leaves next_line where the jump put it.
TEST_P(PageJump, EntriesGoToTheirPageOrKeepThePageOnShow) {
  struct Case {
    const char* what;
    std::string entry;
    uint16_t top, next;
  };
  const std::vector<Case> cases = {
      {"page 12", "'12' Enter", 264, 288},
      {"the third digit ends the entry", "'015'", 336, 360},
      {"leading zeros count for nothing", "'007'", 144, 168},
      {"page 1", "'1' Enter", 0, 24},
      {"the last page", "'19' Enter", 432, 449},
      {"page 0 counts as page 256", "'0' Enter", 24, 48},
      {"page P + 1", "'20' Enter", 24, 48},
      {"page 256", "'256'", 24, 48},
      {"page 257 is page 1", "'257'", 0, 24},
      {"page 275 is page 19", "'275'", 432, 449},
      {"empty entry", "Enter", 24, 48},
      {"all digits erased", "'3' Bksp Enter", 24, 48},
      {"ESC at once: nothing drawn", "Esc", 24, 24},
      {"ESC after digits", "'3' Esc", 24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario::Outcome out = go("PgDn '9' " + c.entry);
    EXPECT_EQ(out.vars().top_line, c.top);
    EXPECT_EQ(out.vars().next_line, c.next);
  }
}

// After ESC nothing is drawn: the page stays and next_line moves 24 back, not below 0.
TEST_P(PageJump, EscapeDrawsNothingAndMovesTheNextLineBack) {
  struct Case {
    std::string script;
    uint16_t top, next;
  };
  const std::vector<Case> cases = {
      {"'5' Esc", 0, 0},
      {"PgDn PgDn '5' Esc", 48, 48},
      {"PgDn PgDn '5' Esc '5' Esc", 48, 24},
      {"PgDn PgDn '5' Esc PgDn", 48, 72},  // the same page drawn again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    scenario::Outcome out = go(c.script);
    EXPECT_EQ(out.vars().top_line, c.top);
    EXPECT_EQ(out.vars().next_line, c.next);
    EXPECT_EQ(out.row(24).substr(0, 79), status_text());
  }
  // Nothing was drawn over the page on show: its first row is still line 48.
  EXPECT_EQ(go("PgDn PgDn '5' Esc").row(0).substr(0, 7), "line 48");
}

// Characters other than digits open no prompt: next_line moves 24 back each
// time and nothing more reaches the console.
TEST_P(PageJump, OtherCharactersOpenNoPrompt) {
  struct Case {
    std::string script;
    uint16_t top, next;
    std::string console;  // what the whole run wrote to the console
  };
  const std::string last = "'9' '19' Enter";  // the short last page: 432, next_line 449
  const std::vector<Case> cases = {
      {"PgDn Enter", 24, 24, ""},
      {"PgDn Tab", 24, 24, ""},
      {"PgDn Bksp", 24, 24, ""},
      {"PgDn '.'", 24, 24, ""},
      {"PgDn Enter Enter", 24, 0, ""},
      {"PgDn Enter Enter Enter", 24, 0, ""},
      {last + " '+'", 432, 425, " Page:     19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    scenario::Outcome out = go(c.script);
    EXPECT_EQ(out.vars().top_line, c.top);
    EXPECT_EQ(out.vars().next_line, c.next);
    EXPECT_EQ(out.console_text(), c.console);
  }
}

// Letters and extended keys typed into the prompt change nothing in the entry.
TEST_P(PageJump, LettersAndExtendedKeysInThePromptChangeNothing) {
  scenario::Outcome out = go("'5' 'a' '1' End 'x' '2' Enter");
  EXPECT_EQ(out.vars().top_line, 264);
}

INSTANTIATE_ON_TARGETS(PageJump);

}  // namespace
