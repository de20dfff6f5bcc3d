// Key dispatch and navigation: the line each key stores, whether it draws,
// the ends of a run, and pause mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"

namespace {

using scenario::Target;

std::string repeat(const std::string& key, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += (i ? " " : "") + key;
  return s;
}

// One key sequence on a numbered document, and the view it leaves: the top
// line of the page on show and next_line at the following key wait.
struct Move {
  const char* what;
  int lines;           // document length
  std::string script;  // keys, from the first page on
  uint16_t top;        // top_line afterwards
  uint16_t next;       // next_line afterwards
};

class Navigation : public scenario::OnTargets {
 protected:
  scenario::Outcome go(int lines, const std::string& script, const std::string& tail = "") {
    return scenario::run(scenario::numbered(lines, script, tail), GetParam());
  }
  void expect_moves(const std::vector<Move>& moves) {
    for (const Move& m : moves) {
      SCOPED_TRACE(std::string(m.what) + ": " + m.script);
      scenario::Outcome out = go(m.lines, m.script);
      ASSERT_FALSE(out.unsupported()) << out.pc->last_error;
      ASSERT_FALSE(out.exited());
      EXPECT_EQ(out.vars().top_line, m.top);
      EXPECT_EQ(out.vars().next_line, m.next);
    }
  }
};

// A page drawn from T leaves next_line at T + 24 (or the line count); a key
// that draws nothing leaves top_line as it was and next_line as stored.
TEST_P(Navigation, PagingAndScrollingStoreTheTableLines) {
  const std::string to_last = repeat("PgDn", 18);
  expect_moves({
      {"first draw before any key", 449, "", 0, 24},
      {"PgDn after the first page", 449, "PgDn", 24, 48},
      {"PgUp back to the first page", 449, "PgDn PgUp", 0, 24},
      {"PgUp on the first page draws it again", 449, "PgUp", 0, 24},
      {"Up on line 0 draws the same page", 449, "Up", 0, 24},
      {"Home on the first page draws it again", 449, "Home", 0, 24},
      {"Up one line", 449, "PgDn Up", 23, 47},
      {"Down one line", 449, "PgDn Down", 25, 49},
      {"PgUp from the page at 25", 449, "PgDn Down PgUp", 1, 25},
      {"PgDn reaches the short last page", 449, to_last, 432, 449},
      {"PgDn on the last page draws it again", 449, to_last + " PgDn", 432, 449},
      {"PgUp from the short last page", 449, to_last + " PgUp", 401, 425},
      {"Down from the short last page", 449, to_last + " Down", 426, 449},
      {"End", 449, "End", 425, 449},
      {"Down after End", 449, "End Down", 426, 449},
      {"Down stops at the line count less 23", 449, "End Down Down", 426, 449},
      {"Home after End", 449, "End Home", 0, 24},
      {"Down below line 0 gives 0", 449, "PgDn 'q' 'q' Down", 0, 24},
      {"PgUp from next line 0", 449, "PgDn 'q' 'q' PgUp", 0, 24},
      {"short document: PgDn", 10, "PgDn", 0, 10},
      {"short document: PgUp", 10, "PgUp", 0, 10},
      {"short document: Down", 10, "Down", 0, 10},
      {"short document: End", 10, "End", 0, 10},
      {"24 lines: PgDn stays", 24, "PgDn", 0, 24},
      {"24 lines: Down", 24, "Down", 1, 24},
  });
}

// F5 is neither command nor navigation; q is no command and opens no prompt.
TEST_P(Navigation, KeysThatDrawNothingMoveTheNextLine) {
  const std::string at_72 = "PgDn PgDn PgDn";
  const std::string to_last = repeat("PgDn", 18);
  expect_moves({
      {"F5 stores the top line", 449, at_72 + " F5", 72, 72},
      {"PgDn after F5 draws the same page", 449, at_72 + " F5 PgDn", 72, 96},
      {"PgUp after F5 goes back two pages", 449, at_72 + " F5 PgUp", 24, 48},
      {"Down after F5 moves 23 lines up", 449, at_72 + " F5 Down", 49, 73},
      {"Up after F5 still takes the top line", 449, at_72 + " F5 Up", 71, 95},
      {"q on the first page stores 0", 449, "'q'", 0, 0},
      {"q stores the line count less 24", 449, "PgDn 'q'", 24, 24},
      {"a second q takes 24 more", 449, "PgDn 'q' 'q'", 24, 0},
      {"PgDn then shows the page before", 449, "PgDn PgDn 'q' 'q' PgDn", 24, 48},
      {"q on the short last page", 449, to_last + " 'q'", 432, 425},
      {"Q in capitals does the same", 449, "PgDn 'Q'", 24, 24},
  });
}

// The help box, the copy and printer questions and the find prompt hand a
// value back that the dispatch takes as the key: the restore path draws the
// page on show again, a navigation answer to the copy question moves the view.
TEST_P(Navigation, ValuesHandedBackByCommandsAreDispatchedAsKeys) {
  struct Back {
    const char* what;
    int lines;
    std::string script;
    uint16_t top, next;
    uint8_t restore_view;
  };
  const std::vector<Back> cases = {
      {"help box closed: the page on show again", 449, "PgDn F1 Esc", 24, 48, 0},
      {"help box closed by the right button", 449, "PgDn F1 Rclick", 24, 48, 0},
      {"copy question answered PgDn moves the view", 449, "Alt-F PgDn", 24, 48, 1},
      {"then a digit only draws the page on show", 449, "Alt-F PgDn '5'", 24, 48, 0},
      {"then F5 only draws the page on show", 449, "Alt-F PgDn F5", 24, 48, 0},
      {"then a navigation key moves on", 449, "Alt-F PgDn PgDn", 48, 72, 1},
      {"then a find moves on and keeps the mark", 449, "Alt-F PgDn F7 'line 60' Enter", 48, 72, 1},
      {"and the next character only draws the page of the match", 449,
       "Alt-F PgDn F7 'line 60' Enter '5'", 48, 72, 0},
      {"copy question answered n", 449, "PgDn Alt-F 'n'", 24, 48, 0},
      {"copy question answered F1: no help box", 449, "PgDn Alt-F F1", 24, 48, 0},
      {"printer question answered ESC goes on", 449, "PgDn Alt-H Esc", 24, 48, 0},
      {"printer question answered PgDn", 449, "PgDn Alt-H PgDn", 24, 48, 0},
      {"printer question answered by the right button goes on", 449, "PgDn Alt-H Rclick", 24, 48,
       0},
      {"printer question answered n", 449, "PgDn Alt-H 'n'", 24, 48, 0},
      {"an empty find prompt draws nothing", 449, "PgDn F7 Enter", 24, 24, 0},
      {"and PgDn then draws the same page", 449, "PgDn F7 Enter PgDn", 24, 48, 0},
      {"no chapter mark below the last line's match: line 0", 30, "F7 'line 29' Enter F2", 0, 24,
       0},
  };
  for (const Back& b : cases) {
    SCOPED_TRACE(std::string(b.what) + ": " + b.script);
    scenario::Outcome out = go(b.lines, b.script);
    ASSERT_FALSE(out.unsupported()) << out.pc->last_error;
    ASSERT_FALSE(out.exited());
    EXPECT_EQ(out.vars().top_line, b.top);
    EXPECT_EQ(out.vars().next_line, b.next);
    EXPECT_EQ(out.vars().restore_view, b.restore_view);
  }
}

TEST_P(Navigation, TheCopyQuestionAnsweredWithEscEndsTheRun) {
  for (const char* answer : {"Esc", "Rclick"}) {
    SCOPED_TRACE(answer);
    scenario::Outcome out = go(449, std::string("PgDn Alt-F ") + answer + " PgDn");
    ASSERT_TRUE(out.exited());
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.vars().next_line, 48);
  }
}

// A key that runs no search forgets the match: the painted cells stay until
// the next draw, which paints no highlight.
TEST_P(Navigation, AKeyThatStartsNoSearchForgetsTheMatch) {
  scenario::Outcome found = go(100, "F7 'line 30' Enter");
  ASSERT_EQ(found.vars().match_shown, 1);
  EXPECT_EQ(found.vars().top_line, 24);
  EXPECT_EQ(found.attr(6, 0), 0x4E);
  scenario::Outcome after_f5 = go(100, "F7 'line 30' Enter F5");
  EXPECT_EQ(after_f5.vars().match_shown, 0);
  EXPECT_EQ(after_f5.vars().match_row, 0);
  EXPECT_EQ(after_f5.vars().match_col, 0);
  EXPECT_EQ(after_f5.vars().wrap_to, 0);
  EXPECT_EQ(after_f5.attr(6, 0), 0x4E);
  scenario::Outcome redrawn = go(100, "F7 'line 30' Enter F5 PgDn");
  EXPECT_EQ(redrawn.vars().top_line, 24);
  EXPECT_EQ(redrawn.attr(6, 0), 0x1F);
}

TEST_P(Navigation, EscAndTheRightButtonEndTheRunWithNextLineUnchanged) {
  for (const char* end : {"Esc", "Rclick"}) {
    SCOPED_TRACE(end);
    scenario::Outcome out = go(449, std::string("PgDn ") + end + " PgDn");
    ASSERT_TRUE(out.exited());
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.vars().top_line, 24);
    EXPECT_EQ(out.vars().next_line, 48);
    // The ordinary exit path drew the status line, which left the cursor at 24,34.
    EXPECT_EQ(out.pc->cursor_row, 24);
    EXPECT_EQ(out.pc->cursor_col, 34);
  }
}

// ---- Pause mode --------------------------------------------------------------

TEST_P(Navigation, PauseModeShowsTheNextPageOnAnyKey) {
  for (const char* key : {"'x'", "F1", "F7", "Alt-F", "PgUp", "Home", "Up", "End", "Lclick"}) {
    SCOPED_TRACE(key);
    scenario::Outcome out = go(30, key, " /p");
    ASSERT_FALSE(out.exited());
    EXPECT_EQ(out.vars().top_line, 24);
    EXPECT_EQ(out.vars().next_line, 30);
    EXPECT_EQ(out.vars().restore_view, 0);
  }
}

TEST_P(Navigation, PauseModeEndsOnAKeyWhileTheLastPageIsShown) {
  struct End {
    const char* what;
    int lines;
    std::string script;
    uint8_t row, col;  // where the cursor ends
  };
  const std::vector<End> ends = {
      {"a key behind the last page: direct final fill", 30, "'x' 'x' PgDn", 0, 0},
      {"24 lines: the first key ends", 24, "'x' PgDn", 0, 0},
      {"ESC on the last page: the ordinary exit", 30, "'x' Esc", 24, 34},
      {"ESC on the first page", 30, "Esc", 24, 34},
      {"right button on the last page", 30, "'x' Rclick", 24, 34},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.what);
    scenario::Outcome out = go(e.lines, e.script, " /p");
    ASSERT_TRUE(out.exited());
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.pc->cursor_row, e.row);
    EXPECT_EQ(out.pc->cursor_col, e.col);
    uint8_t* video = out.pc->segment(out.vars().video_segment);
    for (int cell = 0; cell < 8192; ++cell) {
      ASSERT_EQ(video[2 * cell], ' ') << "cell " << cell;
      ASSERT_EQ(video[2 * cell + 1], 0x07) << "cell " << cell;
    }
  }
}

INSTANTIATE_ON_TARGETS(Navigation);

}  // namespace
