// Find, Repeat and the chapter jump: the find prompt, the fold of the
// letters, the passes and the wrap with their bounds, the page and row of a
// match, the bell, and F2 and F3 through a document shaped like the shipped ones.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

using scenario::Scenario;
using scenario::Target;

std::string status_text() {
  const uint8_t* t = kImageAtLoad.status_text;
  return std::string(t, t + kStatusTextSize);
}

// n numbered lines with some lines replaced.
std::vector<std::string> lines_with(int n, const std::map<int, std::string>& replaced) {
  std::vector<std::string> lines = scenario::numbered_lines(n);
  for (const auto& [at, text] : replaced) lines[at] = text;
  return lines;
}

// A document shaped like the shipped ones: title, three blank lines, then
// per chapter a blank line (not before the first), the chapter-mark line
// (0x00 as its third byte), a blank line and its verses; two blank lines end it.
std::vector<std::string> shipped_like(const std::vector<int>& verses) {
  std::vector<std::string> lines = {"\t\t\t\t  March 3", " ", " ", " "};
  for (size_t c = 0; c < verses.size(); ++c) {
    if (c) lines.push_back(" ");
    std::string number = std::to_string(c + 1);
    lines.push_back(std::string("\t \0Job", 6) + std::string(4 - number.size(), ' ') + number);
    lines.push_back(" ");
    for (int v = 1; v <= verses[c]; ++v) {
      lines.push_back("\t   " + std::to_string(v) + ". Verse " + std::to_string(v) + " begins");
      lines.push_back("\t  and goes on here.");
    }
  }
  lines.push_back(" ");
  lines.push_back(" ");
  return lines;
}

class Find : public scenario::OnTargets {
 protected:
  scenario::Outcome go(const std::vector<std::string>& document, const std::string& script,
                       const std::string& tail = "") {
    Scenario s;
    s.document = document;
    s.script = script;
    s.tail = tail;
    scenario::Outcome out = scenario::run(s, GetParam());
    EXPECT_FALSE(out.unsupported()) << out.pc->last_error;
    EXPECT_FALSE(out.exited());
    return out;
  }
};

// What a search left: the page drawn, the match (or none) and the bells.
struct Expect {
  uint16_t top;
  int line;  // the match's line; -1: nothing matched
  uint8_t row, col;
  int bells;
};

void expect_search(const scenario::Outcome& out, const Expect& e) {
  const Variables& v = out.vars();
  EXPECT_EQ(v.top_line, e.top);
  EXPECT_EQ(out.pc->bells, e.bells);
  if (e.line < 0) {
    EXPECT_EQ(v.match_shown, 0);
    return;
  }
  EXPECT_EQ(v.match_shown, 1);
  EXPECT_EQ(v.search_from, e.line);
  EXPECT_EQ(v.match_row, e.row);
  EXPECT_EQ(v.match_col, e.col);
  // The (hidden) cursor is left on the match's row and byte index.
  EXPECT_EQ(out.pc->cursor_row, e.row);
  EXPECT_EQ(out.pc->cursor_col, e.col);
}

// ---- The find prompt -------------------------------------------------------

// " Find:" and 14 blanks over columns 34-53; the cursor waits visible at column 40.
TEST_P(Find, PromptCoversColumns34To53AndWaitsAtColumn40) {
  scenario::Outcome open = go(scenario::numbered_lines(449), "F7 'ab'");
  ASSERT_TRUE(open.stopped());
  std::string expected = status_text();
  expected.replace(34, 20, " Find:ab            ");
  EXPECT_EQ(open.row(24).substr(0, 79), expected);
  EXPECT_EQ(open.pc->cursor_col, 42);
  EXPECT_EQ(open.pc->cursor_start, 0x06) << "visible in the shape saved at start-up";

  scenario::Outcome done = go(scenario::numbered_lines(449), "F7 'ab' Enter");
  EXPECT_EQ(done.row(24).substr(0, 79), status_text());
  EXPECT_EQ(done.pc->cursor_start, 0x20) << "hidden again";
}

// F7, F, f open the prompt; A is an ordinary character and opens nothing.
TEST_P(Find, TheFindKeysOpenThePromptAndAIsNoCommand) {
  const std::string prompt = " Find:              ";
  for (const char* key : {"F7", "'F'", "'f'"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(go(scenario::numbered_lines(449), key).console_text(), prompt);
  }
  EXPECT_EQ(go(scenario::numbered_lines(449), "'A'").console_text(), "");
  // In pause mode no command key acts: each shows the next page.
  for (const char* key : {"F7", "'F'", "'R'", "F2", "F3", "F8"}) {
    SCOPED_TRACE(std::string("pause ") + key);
    scenario::Outcome out = go(scenario::numbered_lines(60), key, " /p");
    EXPECT_EQ(out.vars().top_line, 24);
    EXPECT_EQ(out.vars().find_field.count, 0);
    EXPECT_EQ(out.pc->bells, 0);
  }
}

// A command is told by its high byte as well as its code: ordinary characters
// that share an extended command's code (';' F1, '<' F2, '=' F3, 'A' F7, 'B'
// F8, '!' Alt-F, '#' Alt-H) and extended keys that share the code of F, f, R
// or r (0x46, 0x66, 0x52 Insert, 0x72) run nothing: no prompt, no question,
// no search, no bell.
TEST_P(Find, KeysThatShareACommandsCodeAreNoCommands) {
  for (const char* key : {"';'", "'<'", "'='", "'A'", "'B'", "'!'", "'#'", "x:00+x:46", "x:00+x:66",
                          "x:00+x:52", "x:00+x:72"}) {
    SCOPED_TRACE(key);
    scenario::Outcome out = go(scenario::numbered_lines(449), std::string("PgDn ") + key);
    EXPECT_EQ(out.console_text(), "");
    EXPECT_EQ(out.pc->bells, 0);
    EXPECT_TRUE(out.pc->printer_bytes.empty());
    EXPECT_EQ(out.vars().top_line, 24);
    EXPECT_EQ(out.vars().restore_view, 0);
    EXPECT_EQ(out.row(0).substr(0, 7), "line 24") << "no overlay over the page";
  }
}

// A capital in the pattern is stored as its small letter; nothing else changes.
TEST_P(Find, StoresThePatternFolded) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  for (const Case& c :
       {Case{"tHe", "the"}, Case{"ab1", "ab1"}, Case{"[A-Z]@", "[a-z]@"}, Case{"Z@[`{", "z@[`{"}}) {
    SCOPED_TRACE(c.typed);
    scenario::Outcome out =
        go(scenario::numbered_lines(30), "F7 '" + std::string(c.typed) + "' Enter");
    const FindField& f = out.vars().find_field;
    EXPECT_EQ(std::string(f.chars, f.chars + f.count), c.stored);
  }
}

// An empty field starts no search: with restore_view clear nothing is drawn
// and next_line goes 24 back; with it set (after the copy question answered
// with PgDn) the page on show is drawn again.
TEST_P(Find, AnEmptyFieldStartsNoSearch) {
  const auto doc = scenario::numbered_lines(449);
  scenario::Outcome empty = go(doc, "PgDn F7 Enter");
  EXPECT_EQ(empty.vars().top_line, 24);
  EXPECT_EQ(empty.vars().next_line, 24);
  EXPECT_EQ(empty.pc->bells, 0);
  EXPECT_EQ(go(doc, "PgDn F7 Enter PgDn").vars().top_line, 24) << "the same page again";

  scenario::Outcome restoring = go(doc, "Alt-F PgDn F7 Enter");
  EXPECT_EQ(restoring.vars().top_line, 24);
  EXPECT_EQ(restoring.vars().next_line, 48);
  EXPECT_EQ(restoring.vars().restore_view, 0);
}

// ---- Matching and the passes -----------------------------------------------

TEST_P(Find, MatchesFoldedWithinOneLineAndFindsThePageOfTheMatch) {
  struct Case {
    const char* what;
    std::map<int, std::string> lines;  // on 449 numbered lines
    std::string script;
    Expect e;
  };
  const std::string at_97 = "PgDn PgDn PgDn PgDn Down ";
  const std::vector<Case> cases = {
      {"line 100 from the page at 97: page 96, row 4",
       {{100, "a unique word"}},
       at_97 + "F7 'unique' Enter",
       {96, 100, 4, 2, 0}},
      {"capitals in the line", {{30, "the LORD said"}}, "F7 'lord' Enter", {24, 30, 6, 4, 0}},
      {"capitals in the pattern", {{30, "the lord said"}}, "F7 'LoRd' Enter", {24, 30, 6, 4, 0}},
      {"Z in the line", {{30, "the ZEAL of"}}, "F7 'zeal' Enter", {24, 30, 6, 4, 0}},
      {"[ does not match {", {{30, "x{y"}}, "F7 'x[y' Enter", {0, -1, 0, 0, 1}},
      {"{ does not match [", {{30, "x[y"}}, "F7 'x{y' Enter", {0, -1, 0, 0, 1}},
      {"@ does not match `", {{30, "x`y"}}, "F7 'x@y' Enter", {0, -1, 0, 0, 1}},
      {"` does not match @", {{30, "x@y"}}, "F7 'x`y' Enter", {0, -1, 0, 0, 1}},
      {"no match across a line end",
       {{50, "ends with ab"}, {51, "cd begins"}},
       "F7 'abcd' Enter",
       {0, -1, 0, 0, 1}},
      {"aab in aaab", {{250, "aaab"}}, "F7 'aab' Enter", {240, 250, 10, 1, 0}},
      {"the first of two in a line", {{60, "qv and qv"}}, "F7 'qv' Enter", {48, 60, 12, 0, 0}},
      {"a Repeat goes on with the next line",
       {{60, "qv and qv"}, {61, "once qv"}},
       "F7 'qv' Enter 'R'",
       {48, 61, 13, 5, 0}},
      {"a match on the page on show draws its page",
       {{10, "zz"}},
       "F7 'zz' Enter",
       {0, 10, 10, 0, 0}},
      {"ESC ends the input like ENTER", {{30, "zw"}}, "'F' 'zw' Esc", {24, 30, 6, 0, 0}},
      {"the last line", {{448, "zl"}}, "F7 'zl' Enter", {432, 448, 16, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_search(go(lines_with(449, c.lines), c.script), c.e);
  }
}

// Line 0 and the top line on show are never examined; the wrap covers lines
// 1 to the top line - 1; Repeat goes on from the match, and the wrap bound
// stays once the wrap pass has begun.
TEST_P(Find, PassesAndTheWrapKeepTheirBounds) {
  struct Case {
    const char* what;
    int lines;
    std::map<int, std::string> replaced;
    std::string script;
    Expect e;
  };
  const std::map<int, std::string> two = {{5, "zr"}, {30, "zr"}};
  const std::vector<Case> cases = {
      {"line 0 from the first page", 449, {{0, "zk"}}, "F7 'zk' Enter", {0, -1, 0, 0, 1}},
      {"line 0 from a later page", 449, {{0, "zk"}}, "PgDn F7 'zk' Enter", {24, -1, 0, 0, 1}},
      {"the top line itself", 449, {{24, "zj"}}, "PgDn F7 'zj' Enter", {24, -1, 0, 0, 1}},
      {"the top line from the page above", 449, {{24, "zj"}}, "F7 'zj' Enter", {24, 24, 0, 0, 0}},
      {"the top line 1 is not examined", 449, {{1, "zj"}}, "Down F7 'zj' Enter", {1, -1, 0, 0, 1}},
      {"the wrap finds line 5", 449, {{5, "zw"}}, "PgDn F7 'zw' Enter", {0, 5, 5, 0, 0}},
      {"top at the last line: only the wrap",
       25,
       {{3, "zz"}},
       "PgDn F7 'zz' Enter",
       {0, 3, 3, 0, 0}},
      {"Repeat wraps", 449, two, "PgDn F7 'zr' Enter 'R'", {0, 5, 5, 0, 0}},
      {"Repeat ends at the wrap bound", 449, two, "PgDn F7 'zr' Enter 'R' 'R'", {0, -1, 0, 0, 1}},
      {"Repeat after a match in the last line wraps",
       449,
       {{448, "zr"}, {3, "zr"}},
       "PgDn F7 'zr' Enter 'R'",
       {0, 3, 3, 0, 0}},
      {"a key without search zeroes the wrap bound",
       449,
       two,
       "PgDn F7 'zr' Enter F5 'R'",
       {24, -1, 0, 0, 1}},
      {"R and F8 before any find: empty pattern", 449, {}, "PgDn 'R' F8", {24, -1, 0, 0, 2}},
      {"r and f act as R and F", 449, two, "PgDn 'f' 'zr' Enter 'r'", {0, 5, 5, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_search(go(lines_with(c.lines, c.replaced), c.script), c.e);
  }
}

// A find from line 0 sets no wrap, but one still allowed from an earlier search stays.
TEST_P(Find, AFindFromLineZeroLeavesAnEarlierWrapAllowed) {
  const auto doc = lines_with(449, {{30, "zr"}, {40, "qq"}});
  EXPECT_EQ(go(doc, "F7 'qq' Enter").vars().wrap_allowed, 0);
  EXPECT_EQ(go(doc, "PgDn F7 'zr' Enter Home F7 'qq' Enter").vars().wrap_allowed, 1);
  // That wrap pass examines no line: wrap_to is 0 after Home.
  expect_search(go(doc, "PgDn F7 'zr' Enter Home F7 'qq' Enter 'R'"), {24, -1, 0, 0, 1});
}

// A failed search draws the page on show again, without highlight.
TEST_P(Find, NothingMatchedRingsTheBellAndDrawsThePageOnShowAgain) {
  scenario::Outcome out =
      go(lines_with(449, {{30, "zr"}}), "PgDn PgDn F7 'zr' Enter F7 'nope' Enter");
  expect_search(out, {24, -1, 0, 0, 1});
  EXPECT_EQ(out.vars().next_line, 48) << "drawn";
  EXPECT_EQ(out.vars().wrap_to, 0);
  EXPECT_EQ(out.console_text().back(), '\a');
}

// ---- The chapter jump --------------------------------------------------------

// F2 goes from chapter mark to chapter mark and after the last back to the
// first; each is matched at its third byte, and R after F2 finds the next.
TEST_P(Find, F2GoesThroughTheChaptersAndBackToTheFirst) {
  const auto doc = shipped_like({14, 9, 30, 5});
  std::vector<int> marks;
  for (size_t i = 0; i < doc.size(); ++i)
    if (doc[i].size() > 2 && doc[i][2] == '\0') marks.push_back(int(i));
  ASSERT_EQ(marks.size(), 4u);
  ASSERT_EQ(marks[0], 4);
  std::string script;
  for (size_t k = 0; k <= marks.size(); ++k) {
    script += "F2 ";
    int mark = marks[k % marks.size()];
    SCOPED_TRACE(script);
    scenario::Outcome out = go(doc, script);
    uint16_t top = uint16_t(mark / 24 * 24);
    expect_search(out, {top, mark, uint8_t(mark - top), 2, 0});
    EXPECT_EQ(out.vars().find_field.count, 1);
    EXPECT_EQ(out.vars().chapter_search, 0);
  }
  int second = marks[1];
  expect_search(go(doc, "F2 'R'"),
                {uint16_t(second / 24 * 24), second, uint8_t(second % 24), 2, 0});
}

// F2 and F3 start two lines below the shown match (below the top line when
// none is shown); nothing found draws from the line of the match, or from 0.
TEST_P(Find, ChapterSearchesThatFindNothing) {
  struct Case {
    const char* what;
    std::map<int, std::string> replaced;  // on 449 numbered lines
    std::string script;
    Expect e;
  };
  const std::string mark_in_line_1 = std::string("\t \0Ruth", 7);
  const std::vector<Case> cases = {
      {"F3 without 0xFF, no match shown", {}, "F3", {0, -1, 0, 0, 1}},
      {"F3 with the match in row 22 of the page at 120",
       {{142, "zt"}},
       "F7 'zt' Enter F3",
       {142, -1, 0, 0, 1}},
      {"F2 from line 0 begins at line 2", {{1, mark_in_line_1}}, "F2", {0, -1, 0, 0, 1}},
      {"F2 with the match in the last line: from 0",
       {{448, "zl"}},
       "F7 'zl' Enter F2",
       {0, -1, 0, 0, 1}},
      {"a failed find after F2 keeps the page",
       {{30, std::string("\t \0Ezra", 7)}},
       "F2 F7 'nope' Enter",
       {24, -1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario::Outcome out = go(lines_with(449, c.replaced), c.script);
    expect_search(out, c.e);
    EXPECT_EQ(out.vars().chapter_search, 0);
  }
}

// A match draws the page that holds it (lines 24p to 24p + 23) with the
// match in its row, on every page of a long document: past page 256 too.
// 7,000 lines, each its own number, so that a page shows where it begins.
TEST_P(Find, AMatchDrawsThePageThatHoldsItPastPage256Too) {
  struct Case {
    const char* what;
    std::map<int, std::string> replaced;
    std::string script;
    Expect e;
  };
  const std::vector<Case> cases = {
      {"line 6200, page 259", {{6200, "target zq here"}}, "F7 'zq' Enter", {6192, 6200, 8, 7, 0}},
      {"the last line of page 256", {{6143, "zq"}}, "F7 'zq' Enter", {6120, 6143, 23, 0, 0}},
      {"the first line of page 257", {{6144, "zq"}}, "F7 'zq' Enter", {6144, 6144, 0, 0, 0}},
      {"the last line of the document", {{6999, "zq"}}, "F7 'zq' Enter", {6984, 6999, 15, 0, 0}},
      {"Repeat onto a later page",
       {{6200, "zq"}, {6500, "a zq"}},
       "F7 'zq' Enter 'R'",
       {6480, 6500, 20, 2, 0}},
      {"the wrap from the last page", {{6500, "zq"}}, "End F7 'zq' Enter", {6480, 6500, 20, 0, 0}},
      {"F2 to a chapter mark",
       {{6300, std::string("\t \0Job   9", 10)}},
       "F2",
       {6288, 6300, 12, 2, 0}},
  };
  std::vector<std::string> numbers;
  for (int i = 0; i < 7000; ++i) numbers.push_back(std::to_string(i));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> doc = numbers;
    for (const auto& [at, text] : c.replaced) doc[at] = text;
    scenario::Outcome out = go(doc, c.script);
    expect_search(out, c.e);
    // The page drawn: its first row, and the match's row (lines without tabs).
    for (int row : {0, int(c.e.row)}) {
      const std::string& text = doc[c.e.top + row];
      if (text.find('\t') == std::string::npos)
        EXPECT_EQ(out.row(row).substr(0, text.size()), text);
    }
  }
}

// F3 seeks the byte 0xFF as F2 seeks 0x00.
TEST_P(Find, F3FindsTheByteFF) {
  expect_search(go(lines_with(449, {{77,
                                     "ab\xFF"
                                     "cd"}}),
                   "F3"),
                {72, 77, 5, 2, 0});
}

INSTANTIATE_ON_TARGETS(Find);

}  // namespace
