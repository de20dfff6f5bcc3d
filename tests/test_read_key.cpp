// Keyboard and mouse input: the KeyCode of each key and mouse action, the
// order in which read_key looks, and the motion threshold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"
#include "../platform/native/native_run.h"
#include "../viewer/viewer.h"

namespace {

using scenario::Scenario;
using scenario::Target;

// ---- KeyCodes, read one at a time from a model ----------------------------------

struct Code {
  // Steps are separated by blanks; a plus joins inputs into one step, so they are pending
  // together.
  const char* script;  // what is pending, step by step
  // Characters carry 07 in the high byte and their ASCII code in the low one ('a' is 0x0761); the
  // other keys and the mouse actions have a zero high byte. So Rclick, 0x001B, differs from Esc,
  // 0x071B.
  viewer::KeyCode expected;
  // Zero also shows that steps yielding no key were used up on the way; 'b' 'c' leaves 1 because
  // the call returns at 'b'.
  size_t left;  // script steps not yet used afterwards
};

// The joined steps pin the order: key before press, left before right, press before motion. Motion
// counts only beyond 10 either way, and a smaller step is dropped: Mv:6 Mv:6 would sum to 12, yet
// the result is Home.
TEST(ReadKey, GivesTheKeyCodeOfEachKeyAndMouseAction) {
  const std::vector<Code> codes = {
      {"F1", 0x003B, 0},
      {"PgDn", 0x0051, 0},
      {"'a'", 0x0761, 0},
      {"Esc", 0x071B, 0},
      {"Lclick", 0x0051, 0},
      {"Lclick*3", 0x0051, 0},
      {"Lhold", 0x0048, 0},
      {"Rclick", 0x001B, 0},
      {"Mv:11", 0x0050, 0},
      {"Mv:-11", 0x0048, 0},
      {"Mv:10 Mv:11", 0x0050, 0},
      {"Mv:-10 Mv:-11", 0x0048, 0},
      {"Mv:6 Mv:6 Mv:-6 Mv:-6 Home", 0x0047, 0},
      {"Mh:50 Mh:-50 End", 0x004F, 0},
      {"Lclick+Rclick", 0x0051, 0},
      {"Home+Lclick", 0x0047, 0},
      {"Home+Mv:20", 0x0047, 0},
      {"Rclick+Mv:20", 0x001B, 0},
      {"'b' 'c'", 0x0762, 1},
  };
  Scenario s;
  s.document = scenario::numbered_lines(3);
  docpack::Image image = scenario::image_of(s);
  for (const Code& c : codes) {
    SCOPED_TRACE(c.script);
    // A new host and model for each case keep leftover presses or motion out of the next one. The
    // model holds a pointer to the host, so the host is declared first and outlives it.
    pc::ScriptHost host(pc::parse_script(c.script));
    pc::PcModel model(pc::MachineConfig{}, &host);
    model.load(image.bytes, "");
    native::attach(model, image.records_offset);
    // Must follow attach, which gives the viewer its model, and precede the first read_key.
    viewer::init_mouse();
    EXPECT_EQ(viewer::read_key(), c.expected);
    EXPECT_EQ(host.remaining(), c.left);
  }
}

// What a press or motion left counted comes with the next call.
TEST(ReadKey, WhatOneCallLeavesCountedComesNext) {
  struct Pair {
    const char* script;
    viewer::KeyCode first, second;
  };
  // Each script is a single step, so the second code can only come from what the first call left:
  // after Lclick+Mv:20 returns 0x0051, the motion of 20 still yields 0x0050.
  const std::vector<Pair> pairs = {
      {"Lclick+Rclick", 0x0051, 0x001B},
      {"Lhold+Rclick", 0x0048, 0x001B},
      {"Home+Lclick", 0x0047, 0x0051},
      {"Lclick+Mv:20", 0x0051, 0x0050},
  };
  Scenario s;
  s.document = scenario::numbered_lines(3);
  docpack::Image image = scenario::image_of(s);
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.script);
    pc::ScriptHost host(pc::parse_script(p.script));
    pc::PcModel model(pc::MachineConfig{}, &host);
    model.load(image.bytes, "");
    native::attach(model, image.records_offset);
    viewer::init_mouse();
    EXPECT_EQ(viewer::read_key(), p.first);
    EXPECT_EQ(viewer::read_key(), p.second);
  }
}

TEST(ReadKey, MotionBeforeStartUpIsDropped) {
  Scenario s;
  s.document = scenario::numbered_lines(3);
  docpack::Image image = scenario::image_of(s);
  pc::ScriptHost host(pc::parse_script("PgUp"));
  pc::PcModel model(pc::MachineConfig{}, &host);
  model.load(image.bytes, "");
  // Written straight to the counter so that it is there before init_mouse. At 40 it is past the
  // threshold and would read as 0x0050 if it survived.
  model.motion_vertical = 40;
  native::attach(model, image.records_offset);
  viewer::init_mouse();
  EXPECT_EQ(viewer::read_key(), 0x0049);
}

// ---- Through whole runs, on every target ------------------------------------------
// A document of 100 lines; the first page is on show when the script begins.

class ReadKeyRun : public scenario::OnTargets {};

// The view's top line shows which keys took effect and in what order. Home+Lclick ends at 24
// because Home acts first; the other way round, Home would bring the view back to 0.
TEST_P(ReadKeyRun, MouseActionsMoveTheViewAsTheirKeys) {
  struct Case {
    const char* what;
    std::string script;
    bool mouse;  // a driver is installed
    // True where the right button ended the viewer; false where the script ran out with the viewer
    // still going.
    bool exited;
    // Counted from 0: a page moves it by 24, so PgDn then Lhold gives 24 - 1 = 23.
    uint16_t top;
  };
  const std::vector<Case> cases = {
      {"a left click is PgDn", "Lclick", true, false, 24},
      {"three clicks seen at once are one PgDn", "Lclick*3", true, false, 24},
      {"a held left button is Up", "PgDn Lhold", true, false, 23},
      {"motion of 11 down is Down", "Mv:11", true, false, 1},
      {"motion of 10 is nothing", "Mv:10", true, false, 0},
      {"10 then 11: one Down", "Mv:10 Mv:11", true, false, 1},
      {"motion of 11 up is Up", "PgDn Mv:-11", true, false, 23},
      {"horizontal motion is nothing", "Mh:60", true, false, 0},
      {"slow motion never adds up", "Mv:6 Mv:6 Mv:6", true, false, 0},
      {"the key goes before the press", "Home+Lclick", true, false, 24},
      {"left before right: PgDn, then the end", "Lclick+Rclick", true, true, 24},
      {"the right button ends the run", "Rclick", true, true, 0},
      {"no driver: clicks and motion do nothing", "Lclick Rclick Mv:20 PgDn", false, false, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    s.document = scenario::numbered_lines(100);
    s.machine.mouse = c.mouse;
    s.script = c.script;
    scenario::Outcome out = scenario::run(s, GetParam());
    // An ASSERT leaves the whole test, so the remaining cases are skipped and no results are read
    // from an unsupported run.
    ASSERT_FALSE(out.unsupported()) << out.pc->last_error;
    EXPECT_EQ(out.exited(), c.exited);
    EXPECT_EQ(out.vars().top_line, c.top);
  }
}

// TEST_P bodies run only once the suite is instantiated.
INSTANTIATE_ON_TARGETS(ReadKeyRun);

}  // namespace
