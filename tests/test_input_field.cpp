// The line input field, through the two prompts that use it: which bytes
// each field takes, its three ends, backspace, extended keys, and the places
// behind the count that keep an older input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

using scenario::Target;

const std::string kFindPrompt = " Find:              ";

class InputField : public scenario::OnTargets {
 protected:
  scenario::Outcome go(const std::string& script, int lines = 449) {
    return scenario::run_numbered(script, lines, GetParam());
  }
};

std::string hex(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "x:%02X", b);
  return text;
}

// The lowest bound is compared signed, the highest unsigned: the find field
// (0x20..0x80) takes 0x20-0x7F, the page field (0x30..0x39) the ten digits.
TEST_P(InputField, AcceptsByASignedLowerAndAnUnsignedUpperBound) {
  struct Case {
    uint8_t byte;
    bool find_takes, page_takes;
  };
  const std::vector<Case> cases = {
      {0x01, false, false}, {0x09, false, false}, {0x0A, false, false}, {0x1F, false, false},
      {0x20, true, false},  {0x2F, true, false},  {0x30, true, true},   {0x39, true, true},
      {0x3A, true, false},  {0x61, true, false},  {0x7E, true, false},  {0x7F, true, false},
      {0x80, false, false}, {0xB0, false, false}, {0xFF, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.byte));
    // Find field: stopped inside the input, the echo is all that reached the console.
    scenario::Outcome typing = go("F7 " + hex(c.byte));
    ASSERT_TRUE(typing.stopped());
    EXPECT_EQ(typing.console_text(), kFindPrompt + (c.find_takes ? std::string(1, c.byte) : ""));
    scenario::Outcome find = go("F7 " + hex(c.byte) + " Enter");
    EXPECT_EQ(find.vars().find_field.count, c.find_takes ? 1 : 0);
    if (c.find_takes) EXPECT_EQ(find.vars().find_field.chars[0], c.byte);

    // Page field: the digit 5 opens the prompt and is no part of the entry.
    scenario::Outcome page = go("'5' " + hex(c.byte) + " Enter");
    EXPECT_EQ(page.vars().page_field.count, c.page_takes ? 1 : 0);
    EXPECT_EQ(page.console_text(), " Page:     " + (c.page_takes ? std::string(1, c.byte) : ""));
  }
}

// ENTER and a full field accept, ESC cancels; the count is stored at every end.
TEST_P(InputField, EndsOnEnterOnEscAndWhenFull) {
  scenario::Outcome cancelled = go("PgDn '5' '12' Esc");
  const PageField& held = cancelled.vars().page_field;
  EXPECT_EQ(held.count, 2);
  EXPECT_EQ(held.chars[0], '1');
  EXPECT_EQ(held.chars[1], '2');
  EXPECT_EQ(cancelled.vars().top_line, 24) << "ESC jumps nowhere";

  scenario::Outcome empty = go("'5' Enter");
  EXPECT_EQ(empty.vars().page_field.count, 0);
  EXPECT_EQ(empty.vars().next_line, 24) << "an empty entry draws the page on show again";

  // The third digit ends the entry; the ENTER behind it goes to the key handler,
  // where it opens nothing and moves next_line 24 lines back.
  scenario::Outcome full = go("'5' '015' Enter");
  EXPECT_EQ(full.vars().page_field.count, 3);
  EXPECT_EQ(full.vars().top_line, 336);
  EXPECT_EQ(full.vars().next_line, 336);

  // Twelve characters end the find input; the thirteenth is a key of its own.
  scenario::Outcome twelve = go("F7 'abcdefghijkl' 'm'");
  const FindField& f = twelve.vars().find_field;
  EXPECT_EQ(f.count, 12);
  EXPECT_EQ(std::string(f.chars, f.chars + 12), "abcdefghijkl");
  EXPECT_EQ(twelve.console_text(), kFindPrompt + "abcdefghijkl\a") << "echo, then the bell";
}

// Backspace takes the last character back: a blank in its cell (the cell's
// attribute kept) with the cursor on it; in an empty field it does nothing.
TEST_P(InputField, BackspaceBlanksTheLastCellAndIsIgnoredInAnEmptyField) {
  scenario::Outcome erasing = go("'5' '7' Bksp");
  ASSERT_TRUE(erasing.stopped());
  EXPECT_EQ(erasing.ch(24, 51), ' ');
  EXPECT_EQ(erasing.attr(24, 51), 0x4E);
  EXPECT_EQ(erasing.pc->cursor_row, 24);
  EXPECT_EQ(erasing.pc->cursor_col, 51);

  struct Case {
    const char* script;
    int count;
    uint16_t top;
  };
  const std::vector<Case> cases = {
      {"PgDn '5' '7' Bksp Enter", 0, 24},  // all erased: the page on show again
      {"'5' Bksp '2' Enter", 1, 24},       // nothing to erase: the input goes on
      {"'5' '1' Bksp '3' Enter", 1, 48},   // 1 replaced by 3
      {"'5' '12' Bksp Bksp Bksp '4' Enter", 1, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    scenario::Outcome out = go(c.script);
    EXPECT_EQ(out.vars().page_field.count, c.count);
    EXPECT_EQ(out.vars().top_line, c.top);
  }
}

// An extended key is read in full and dropped: Up's code 0x48 (H) is never stored.
TEST_P(InputField, DropsExtendedKeys) {
  scenario::Outcome find = go("F7 'a' Up 'b' F1 Enter");
  const FindField& f = find.vars().find_field;
  EXPECT_EQ(f.count, 2);
  EXPECT_EQ(std::string(f.chars, f.chars + 2), "ab");
  scenario::Outcome page = go("'5' Up PgDn '2' Enter");
  EXPECT_EQ(page.vars().page_field.count, 1);
  EXPECT_EQ(page.vars().top_line, 24);
}

// An input writes from the first place on and clears nothing behind its count.
TEST_P(InputField, KeepsOlderCharactersBehindTheCount) {
  scenario::Outcome out = go("F7 'abcde' Enter F7 'xy' Enter");
  const FindField& f = out.vars().find_field;
  EXPECT_EQ(f.count, 2);
  EXPECT_EQ(std::string(f.chars, f.chars + 5), "xycde");
}

// The input reads the keyboard alone: a click made meanwhile reaches the
// key handler once the input has ended, as PgDn.
TEST_P(InputField, LeavesMouseActionsForTheNextKeyRead) {
  scenario::Outcome out = go("'5' Lclick '2' Enter");
  EXPECT_EQ(out.vars().top_line, 48);
  EXPECT_EQ(out.vars().page_field.count, 1);
}

INSTANTIATE_ON_TARGETS(InputField);

}  // namespace
