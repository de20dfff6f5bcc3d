// Terminal input as the PC keyboard and mouse driver give it: key sequences
// to DOS keyboard bytes, mouse reports, and the counts the driver keeps.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "key_decoder.h"
#include "mouse_counts.h"

namespace {

using frontend::DecodedInput;
using frontend::KeyDecoder;
using frontend::MouseCounts;
using frontend::MouseReport;
using Bytes = std::vector<uint8_t>;
using Action = MouseReport::Action;

// Feeds the bytes, then lets the ESC wait run out.
Bytes keys_of(const std::string& input, bool utf8 = true) {
  KeyDecoder d(utf8);
  DecodedInput out;
  d.feed(input, out);
  // Ends the wait for more bytes, so a lone ESC comes out as 0x1B; without this call it would stay
  // in the decoder.
  d.time_out(out);
  EXPECT_TRUE(out.mouse.empty());
  return out.keys;
}

// The input is a std::string because the Ctrl-@ case is a single zero byte, which a plain C string
// would lose. Keys without a character are two bytes in pc, 0x00 and a scan code; the others are
// one byte.
struct KeyCase {
  const char* what;
  std::string input;
  Bytes pc;
};

TEST(TerminalKeyDecoding, KeySequencesGiveThePcKeyboardBytes) {
  // Terminals spell one key in different ways, so several inputs lead to the same bytes. The
  // number behind the semicolon is the modifier, 2 for Shift, 3 for Alt and 5 for Ctrl: "17;2" is
  // Shift-F6, while Shift-PgDn falls back to plain PgDn. ESC in front of a letter or digit is Alt,
  // but ESC and a blank stay two keys. Sequences without a PC key give nothing, so their tail is
  // not typed as text. An octal escape ends after three digits, so "\0332" is ESC and "2".
  const KeyCase cases[] = {
      {"F1 (SS3)", "\033OP", {0x00, 0x3B}},
      {"F1 (rxvt)", "\033[11~", {0x00, 0x3B}},
      {"F1 (Linux console)", "\033[[A", {0x00, 0x3B}},
      {"F2", "\033OQ", {0x00, 0x3C}},
      {"F3", "\033[13~", {0x00, 0x3D}},
      {"F7", "\033[18~", {0x00, 0x41}},
      {"F8", "\033[19~", {0x00, 0x42}},
      {"F10", "\033[21~", {0x00, 0x44}},
      {"PgUp", "\033[5~", {0x00, 0x49}},
      {"PgDn", "\033[6~", {0x00, 0x51}},
      {"Up", "\033[A", {0x00, 0x48}},
      {"Up (application mode)", "\033OA", {0x00, 0x48}},
      {"Down", "\033[B", {0x00, 0x50}},
      {"Home", "\033[H", {0x00, 0x47}},
      {"Home (VT220)", "\033[1~", {0x00, 0x47}},
      {"Home (rxvt)", "\033[7~", {0x00, 0x47}},
      {"End", "\033OF", {0x00, 0x4F}},
      {"End (VT220)", "\033[4~", {0x00, 0x4F}},
      {"Shift-F6", "\033[17;2~", {0x00, 0x59}},
      {"Shift-F6 (rxvt, Linux console)", "\033[29~", {0x00, 0x59}},
      {"Shift-F1", "\033[1;2P", {0x00, 0x54}},
      {"Alt-F1", "\033[1;3P", {0x00, 0x68}},
      {"Ctrl-PgDn", "\033[6;5~", {0x00, 0x76}},
      {"Shift-PgDn is PgDn", "\033[6;2~", {0x00, 0x51}},
      {"Shift-Tab", "\033[Z", {0x00, 0x0F}},
      {"Alt-F", "\033f", {0x00, 0x21}},
      {"Alt-F with shift", "\033F", {0x00, 0x21}},
      {"Alt-H", "\033h", {0x00, 0x23}},
      {"Alt-2", "\0332", {0x00, 0x79}},
      {"Alt-0", "\0330", {0x00, 0x81}},
      {"Enter", "\r", {0x0D}},
      {"keypad Enter", "\033OM", {0x0D}},
      {"keypad 5 in application mode", "\033Ou", {'5'}},
      {"Backspace", "\x08", {0x08}},
      {"DEL sent for Backspace", "\x7F", {0x08}},
      {"ESC alone", "\033", {0x1B}},
      {"ESC twice", "\033\033", {0x1B, 0x1B}},
      {"ESC then a blank", "\033 ", {0x1B, ' '}},
      {"Ctrl-@", std::string(1, '\0'), {0x00, 0x03}},
      {"printable characters", "fR5 ", {'f', 'R', '5', ' '}},
      {"keys in one read", "\033[6~\033[6~q", {0x00, 0x51, 0x00, 0x51, 'q'}},
      {"UTF-8 letter with a code page 437 byte", "\xC3\xA9", {0x82}},
      {"UTF-8 character without one", "\xE2\x82\xAC", {}},
      {"unknown key sequence", "\033[99~", {}},
      {"focus report", "\033[I", {}},
      {"private sequence", "\033[?1;2c", {}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(keys_of(c.input), c.pc) << c.what;
}

TEST(TerminalKeyDecoding, EscWaitsForTheRestOfASequence) {
  KeyDecoder d;
  DecodedInput out;
  d.feed("\033", out);
  // A first ESC may be the key itself or the start of a sequence, so nothing is given out until
  // more bytes or the time-out decide.
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.waiting());
  d.feed("[", out);
  EXPECT_TRUE(out.empty());
  d.feed("6~", out);  // the sequence arrived in three reads: still one key
  EXPECT_EQ(out.keys, (Bytes{0x00, 0x51}));
  EXPECT_FALSE(d.waiting());

  // The same decoder is used again, which also shows that a finished sequence leaves nothing
  // behind in it.
  DecodedInput lone;
  d.feed("\033", lone);
  d.time_out(lone);  // nothing followed in time: the ESC key
  EXPECT_EQ(lone.keys, (Bytes{0x1B}));
  EXPECT_FALSE(d.waiting());

  DecodedInput cut;
  d.feed("\033[", cut);
  d.time_out(cut);  // an unfinished sequence is taken as the keys typed
  EXPECT_EQ(cut.keys, (Bytes{0x1B, '['}));
}

TEST(TerminalKeyDecoding, TerminalSpecificSequencesComeFirst) {
  KeyDecoder d;
  d.add_sequence("\033[15~", {0x00, 0x3B});  // a terminal whose F1 sends what is F5 elsewhere
  d.add_sequence("\033Xy", {0x00, 0x42});
  DecodedInput out;
  d.feed("\033[15~", out);
  EXPECT_EQ(out.keys, (Bytes{0x00, 0x3B}));
  // Emptied so that the next check sees only what the new bytes produce.
  out = {};
  d.feed("\033X", out);  // a prefix of a described sequence waits for the rest
  EXPECT_TRUE(out.empty());
  d.feed("y", out);
  EXPECT_EQ(out.keys, (Bytes{0x00, 0x42}));
}

TEST(TerminalKeyDecoding, BytesPassUnchangedOutsideUtf8) {
  // In UTF-8 mode 0xC4 would open a two-byte character; with the mode off each byte is already the
  // code page's own.
  EXPECT_EQ(keys_of("\x82\xC4", false), (Bytes{0x82, 0xC4}));
}

TEST(TerminalKeyDecoding, MouseReportsInBothEncodings) {
  struct Case {
    const char* what;
    std::string input;
    MouseReport report;
  };
  // The old encoding sends three bytes, each raised by 32: button 0 at column 10, row 5 becomes
  // 32, 42, 37.
  auto old_style = [](int cb, int x, int y) {
    return std::string("\033[M") + char(32 + cb) + char(32 + x) + char(32 + y);
  };
  // A report gives column before row and counts from 1, while MouseReport holds row before column
  // and counts from 0, so "10;5" becomes 4, 9. In the button code 32 marks motion, 64 the wheel
  // and 16 Ctrl, which is dropped; the low two bits are the button, with 3 for none. That makes 35
  // a motion without a button. An old-style release is code 3 and cannot say which button went up,
  // hence -1.
  const Case cases[] = {
      {"left press", "\033[<0;10;5M", {Action::press, 0, 4, 9}},
      {"left release", "\033[<0;10;5m", {Action::release, 0, 4, 9}},
      {"right press", "\033[<2;1;1M", {Action::press, 2, 0, 0}},
      {"motion, no button", "\033[<35;10;8M", {Action::motion, -1, 7, 9}},
      {"drag with the left button", "\033[<32;3;2M", {Action::motion, 0, 1, 2}},
      {"press with ctrl", "\033[<16;3;2M", {Action::press, 0, 1, 2}},
      {"wheel up", "\033[<64;10;8M", {Action::wheel_up, -1, 7, 9}},
      {"wheel down", "\033[<65;10;8M", {Action::wheel_down, -1, 7, 9}},
      {"old encoding: left press", old_style(0, 10, 5), {Action::press, 0, 4, 9}},
      {"old encoding: release", old_style(3, 10, 5), {Action::release, -1, 4, 9}},
      {"old encoding: motion", old_style(35, 1, 25), {Action::motion, -1, 24, 0}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    DecodedInput out;
    d.feed(c.input, out);
    EXPECT_TRUE(out.keys.empty()) << c.what;
    ASSERT_EQ(out.mouse.size(), 1u) << c.what;
    EXPECT_EQ(out.mouse[0], c.report) << c.what;
  }
}

// ---- Mouse counts ---------------------------------------------------------------

pc::InputStep counts_of(const std::vector<MouseReport>& reports, MouseCounts& counts) {
  pc::InputStep step;
  // The reports of one call add up in a single step, while the held button and the last position
  // stay in counts for the next call.
  for (const MouseReport& r : reports) counts.add(r, step);
  return step;
}

TEST(TerminalMouseCounts, ReportsBecomeTheDriversCounts) {
  struct Case {
    const char* what;
    std::vector<MouseReport> reports;
    uint16_t left, right;
    bool held;
    int16_t vertical, horizontal;
  };
  // A row is worth 16 counts and a column 8, so three rows down give 48 and two columns right 16.
  // A wheel notch counts as one row: two up and one down leave -16. The first report has no
  // earlier position to measure from and so gives no motion. A release without a button number
  // still ends the left hold.
  const Case cases[] = {
      {"a click seen whole",
       {{Action::press, 0, 5, 5}, {Action::release, 0, 5, 5}},
       1,
       0,
       false,
       0,
       0},
      {"a press still held", {{Action::press, 0, 5, 5}}, 1, 0, true, 0, 0},
      {"two clicks",
       {{Action::press, 0, 5, 5},
        {Action::release, 0, 5, 5},
        {Action::press, 0, 5, 5},
        {Action::release, -1, 5, 5}},
       2,
       0,
       false,
       0,
       0},
      {"right press", {{Action::press, 2, 5, 5}}, 0, 1, false, 0, 0},
      {"the first report only places the pointer", {{Action::motion, -1, 9, 9}}, 0, 0, false, 0, 0},
      {"three rows down",
       {{Action::motion, -1, 5, 5}, {Action::motion, -1, 8, 5}},
       0,
       0,
       false,
       48,
       0},
      {"one row up", {{Action::motion, -1, 5, 5}, {Action::motion, -1, 4, 5}}, 0, 0, false, -16, 0},
      {"two columns right",
       {{Action::motion, -1, 5, 5}, {Action::motion, -1, 5, 7}},
       0,
       0,
       false,
       0,
       16},
      {"wheel up and down",
       {{Action::wheel_up, -1, 5, 5}, {Action::wheel_up, -1, 5, 5}, {Action::wheel_down, -1, 5, 5}},
       0,
       0,
       false,
       -16,
       0},
  };
  for (const Case& c : cases) {
    // New for each case, because a position left over from the case before would turn the first
    // report into motion.
    MouseCounts counts;
    pc::InputStep step = counts_of(c.reports, counts);
    EXPECT_EQ(step.left_presses, c.left) << c.what;
    EXPECT_EQ(step.right_presses, c.right) << c.what;
    EXPECT_EQ(step.left_held, c.held) << c.what;
    EXPECT_EQ(step.motion_vertical, c.vertical) << c.what;
    EXPECT_EQ(step.motion_horizontal, c.horizontal) << c.what;
  }
}

TEST(TerminalMouseCounts, HeldStateLastsAcrossSteps) {
  MouseCounts counts;
  // The returned step is not needed here; the call is made for the state that it leaves in counts.
  counts_of({{Action::press, 0, 5, 5}}, counts);
  EXPECT_TRUE(counts.left_held());
  pc::InputStep later = counts_of({{Action::motion, 0, 6, 5}}, counts);
  EXPECT_EQ(later.left_presses, 0);  // the press was counted once
  EXPECT_TRUE(later.left_held);
  EXPECT_EQ(later.motion_vertical, 16);  // the position carried over from the last step
  counts_of({{Action::release, 0, 6, 5}}, counts);
  EXPECT_FALSE(counts.left_held());
}

TEST(TerminalMouseCounts, MotionStopsAtTheCountersEnds) {
  MouseCounts counts;
  pc::InputStep down =
      counts_of({{Action::motion, -1, 0, 0}, {Action::motion, -1, 9000, 0}}, counts);
  // 9000 rows would be 144000 counts, far above the 32767 that the field holds, so the value stops
  // there instead of wrapping.
  EXPECT_EQ(down.motion_vertical, INT16_MAX);
  pc::InputStep up = counts_of({{Action::motion, -1, 0, 0}}, counts);
  // The way back is measured from row 9000, not from where the count stopped: -144000 is cut to
  // -32768.
  EXPECT_EQ(up.motion_vertical, INT16_MIN);
}

// ---- When a left press is seen ----------------------------------------------------

// What the viewer's poll finds in one step handed on.
struct Seen {
  uint16_t left = 0, right = 0;
  bool held = false;
  int16_t vertical = 0;
  // Lets EXPECT_EQ compare whole vectors of steps; the output operator below makes a failed
  // comparison readable.
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{left " << s.left << ", right " << s.right << ", held " << s.held << ", vertical "
            << s.vertical << "}";
}

TEST(TerminalClickTiming, ALeftPressIsHandedOnAsAClickOrAHold) {
  using frontend::ClickTimer;
  // Reports read at a time (none: the wait for the click ran out) and the
  // steps handed on then.
  struct Read {
    // Milliseconds on the test's own clock, which is handed to the timer as an argument, so no
    // case really waits.
    int64_t at;
    std::vector<MouseReport> reports;
    std::vector<Seen> steps;
  };
  struct Case {
    const char* what;
    std::vector<Read> reads;
  };
  const MouseReport press{Action::press, 0, 5, 5}, release{Action::release, 0, 5, 5};
  // A click and a hold both count one left press and differ only in held. Letting go counts
  // nothing and only clears held.
  const Seen click{1, 0, false, 0}, hold{1, 0, true, 0}, let_go{0, 0, false, 0};
  // A left press is kept back until its release or until more than 250 ms have passed; exactly 250
  // is still a click. Reports that follow it wait in order, so a drag of one row adds its 16
  // counts to the click's step. When the release is read at 400 ms, the hold and the release come
  // as two steps, since a single step would look like a click. With no left press waiting, the
  // right button and motion go through at once.
  const Case cases[] = {
      {"released after 120 ms: a click", {{0, {press}, {}}, {120, {release}, {click}}}},
      {"released after 250 ms: still a click", {{0, {press}, {}}, {250, {release}, {click}}}},
      {"press and release in one read", {{7, {press, release}, {click}}}},
      {"an old-style release ends the click",
       {{0, {press}, {}}, {90, {{Action::release, -1, 5, 5}}, {click}}}},
      {"still down after 250 ms: a hold, then its release",
       {{0, {press}, {}}, {249, {}, {}}, {251, {}, {hold}}, {900, {release}, {let_go}}}},
      {"a release read late, with no wait in between: the hold first",
       {{0, {press}, {}}, {400, {release}, {hold, let_go}}}},
      {"a drag within the click waits behind the press",
       {{0, {press}, {}},
        {100, {{Action::motion, 0, 6, 5}}, {}},
        {200, {{Action::release, 0, 6, 5}}, {{1, 0, false, 16}}}}},
      {"a drag past the click's time comes with the hold",
       {{0, {press}, {}}, {100, {{Action::motion, 0, 6, 5}}, {}}, {300, {}, {{1, 0, true, 16}}}}},
      {"the right button and motion pass at once",
       {{0, {{Action::press, 2, 5, 5}}, {{0, 1, false, 0}}},
        {10, {{Action::motion, -1, 7, 5}}, {{0, 0, false, 32}}}}},
      {"a second click after the first",
       {{0, {press}, {}},
        {100, {release}, {click}},
        {150, {press}, {}},
        {260, {release}, {click}}}},
  };
  for (const Case& c : cases) {
    // Both objects live through all reads of a case, because a press held back or a button still
    // down must carry over from one read to the next.
    ClickTimer timer;
    MouseCounts counts;
    for (const Read& r : c.reads) {
      std::vector<std::vector<MouseReport>> ready;
      timer.take(r.reports, r.at, ready);
      std::vector<Seen> steps;
      // Each batch becomes a step of its own; joining them would merge a hold with its release and
      // lose the held state between them.
      for (const auto& batch : ready) {
        pc::InputStep step = counts_of(batch, counts);
        steps.push_back(
            {step.left_presses, step.right_presses, step.left_held, step.motion_vertical});
      }
      EXPECT_EQ(steps, r.steps) << c.what << ", at " << r.at << " ms";
    }
  }
}

TEST(TerminalClickTiming, TheWaitEndsJustPastTheClicksTime) {
  frontend::ClickTimer timer;
  std::vector<std::vector<MouseReport>> ready;
  EXPECT_EQ(timer.wait_ms(0), -1);  // nothing held back: no wait
  timer.take({{Action::press, 0, 1, 1}}, 1000, ready);
  // The press at 1000 can still become a click at 1250, so the wait ends at 1251: 251 ms from 1000
  // and 51 from 1200. Once that time is past the answer is 0, act now, which differs from -1 for
  // nothing to wait for.
  EXPECT_EQ(timer.wait_ms(1000), 251);
  EXPECT_EQ(timer.wait_ms(1200), 51);
  EXPECT_EQ(timer.wait_ms(1400), 0);
  // Time alone hands the press on here, without a new report, and the timer is then idle again.
  timer.tick(1251, ready);
  EXPECT_EQ(ready.size(), 1u);
  EXPECT_EQ(timer.wait_ms(1251), -1);
}

}  // namespace
