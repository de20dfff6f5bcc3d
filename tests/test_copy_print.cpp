// The text copy (Alt-F) and the printouts (Alt-H, /h): the questions and
// their answers, the exact byte streams, and every failed create, write and
// close: "DOS Write Error.", exit code 1, and no cut-short copy left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

using scenario::Scenario;
using scenario::Target;

const std::string kCopyName = "TEST.TXT";
const std::string kError = "DOS Write Error.\r\n";

std::string text_of(const uint8_t* bytes, size_t n) { return std::string(bytes, bytes + n); }
const std::string kCopyPrompt = text_of(kImageAtLoad.copy_prompt, kCopyPromptSize);
const std::string kPrinterPrompt = text_of(kImageAtLoad.printer_prompt, kPrinterPromptSize);

// Lines with what the outputs must keep or change: tabs at the start and in
// the middle, an empty line, a chapter mark, the three marker bytes, 0xFF.
std::vector<std::string> mixed_lines() {
  return {"\t\tTitle",        "",       "mid\tdle", std::string("\t \0Job   1", 10),
          "m\xE0rk\xE1s\xE2", "ff\xFF", "last"};
}

// Each line with its tabs as 8 blanks, then CR LF: the copy and Alt-H.
std::string expanded(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    for (char c : l) out += c == '\t' ? std::string(8, ' ') : std::string(1, c);
    out += "\r\n";
  }
  return out;
}

// Each line as stored, then CR LF, then two form feeds: /h.
std::string as_stored(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out + "\f\f";
}

// A directory of the test's own, for files that exist before the run.
struct OwnDir {
  std::filesystem::path path;
  OwnDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "copytest-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~OwnDir() { std::filesystem::remove_all(path); }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
};

class CopyPrint : public scenario::OnTargets {
 protected:
  scenario::Outcome go(const std::string& script, const std::string& tail = "",
                       const pc::Faults& faults = {},
                       const std::vector<std::string>& lines = scenario::numbered_lines(60),
                       const std::string& dir = ".") {
    Scenario s;
    s.document = lines;
    s.copy_name = kCopyName;
    s.script = script;
    s.tail = tail;
    s.machine.faults = faults;
    s.machine.files_dir = dir;
    scenario::Outcome out = scenario::run(s, GetParam());
    EXPECT_FALSE(out.unsupported()) << out.pc->last_error;
    return out;
  }
};

// ---- The questions ---------------------------------------------------------

// Rows 0-23 cleared, the question on row 10 (copy from column 5, printer
// from column 29), the cursor behind it and still hidden, row 24 untouched.
TEST_P(CopyPrint, QuestionsStandOnRow10OfTheClearedTextArea) {
  struct Case {
    const char* key;
    const std::string& prompt;
    int col;
  };
  for (const Case& c : {Case{"Alt-F", kCopyPrompt, 5}, Case{"Alt-H", kPrinterPrompt, 29}}) {
    SCOPED_TRACE(c.key);
    scenario::Outcome out = go(c.key);
    ASSERT_TRUE(out.stopped());
    EXPECT_EQ(out.row(10).substr(c.col, c.prompt.size()), c.prompt);
    EXPECT_EQ(out.row(0), std::string(80, '\0'));
    EXPECT_EQ(out.attr(0, 0), 0x1F);
    EXPECT_EQ(out.row(24).substr(0, 79), text_of(kImageAtLoad.status_text, kStatusTextSize));
    EXPECT_EQ(out.pc->cursor_row, 10);
    EXPECT_EQ(out.pc->cursor_col, c.col + c.prompt.size());
    EXPECT_EQ(out.pc->cursor_start, 0x20);
    EXPECT_EQ(out.console_text(), c.prompt);
  }
}

// The copy question's answers: yes writes the copy and draws the page on
// show; ESC and the right button end the run; a navigation key moves the
// view with restore_view left set; any other key only draws the page again.
TEST_P(CopyPrint, CopyQuestionAnswers) {
  struct Case {
    const char* answer;
    bool written, ends;
    uint16_t top, next;
    uint8_t restore_view;
  };
  const std::vector<Case> cases = {
      {"'y'", true, false, 0, 24, 0},      {"'Y'", true, false, 0, 24, 0},
      {"Shift-F6", true, false, 0, 24, 0}, {"Alt-2", true, false, 0, 24, 0},
      {"'n'", false, false, 0, 24, 0},     {"Enter", false, false, 0, 24, 0},
      {"F1", false, false, 0, 24, 0},      {"Esc", false, true, 0, 24, 0},
      {"Rclick", false, true, 0, 24, 0},   {"PgDn", false, false, 24, 48, 1},
      {"Lclick", false, false, 24, 48, 1}, {"End", false, false, 36, 60, 1},
  };
  const std::string expected = expanded(scenario::numbered_lines(60));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    scenario::Outcome out = go(std::string("Alt-F ") + c.answer);
    EXPECT_EQ(out.has_file(kCopyName), c.written);
    if (c.written) EXPECT_EQ(out.file(kCopyName), expected);
    EXPECT_EQ(out.exited(), c.ends);
    EXPECT_EQ(out.console_text(), kCopyPrompt) << "no help box, no message";
    if (c.ends) {
      EXPECT_EQ(out.exit_code, 0);
      continue;
    }
    EXPECT_EQ(out.vars().top_line, c.top);
    EXPECT_EQ(out.vars().next_line, c.next);
    EXPECT_EQ(out.vars().restore_view, c.restore_view);
    std::string first = "line " + std::to_string(c.top);
    EXPECT_EQ(out.row(0).substr(0, first.size() + 1), first + '\0') << "the page drawn";
  }
}

// After PgDn at the copy question the next digit only draws the page on
// show; the digit after it opens the page prompt.
TEST_P(CopyPrint, AfterANavigationAnswerTheNextKeyOnlyRestoresThePage) {
  scenario::Outcome restored = go("Alt-F PgDn '5'");
  EXPECT_EQ(restored.vars().top_line, 24);
  EXPECT_EQ(restored.vars().restore_view, 0);
  EXPECT_EQ(restored.console_text(), kCopyPrompt);
  scenario::Outcome prompt = go("Alt-F PgDn '5' '5'");
  EXPECT_EQ(prompt.console_text(), kCopyPrompt + " Page:     ");
}

// The printer question: yes prints, every other answer (ESC included) only
// draws the page on show again.
TEST_P(CopyPrint, PrinterQuestionAnswers) {
  struct Case {
    const char* answer;
    bool printed;
  };
  const std::vector<Case> cases = {
      {"'y'", true},  {"'Y'", true},     {"Shift-F6", true}, {"Alt-2", true},   {"'n'", false},
      {"Esc", false}, {"Rclick", false}, {"PgDn", false},    {"Lclick", false}, {"F1", false},
  };
  const std::string expected = expanded(scenario::numbered_lines(60));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    scenario::Outcome out = go(std::string("PgDn Alt-H ") + c.answer);
    ASSERT_FALSE(out.exited());
    EXPECT_EQ(out.printer_text(), c.printed ? expected : "");
    EXPECT_EQ(out.vars().top_line, 24);
    EXPECT_EQ(out.vars().next_line, 48);
    EXPECT_EQ(out.vars().restore_view, 0);
    EXPECT_EQ(out.row(0).substr(0, 7), "line 24");
  }
}

// ---- The byte streams --------------------------------------------------------

// The copy and Alt-H: tabs as 8 blanks, everything else as stored, CR LF
// after every line; /h: the lines as stored, CR LF, then two form feeds.
TEST_P(CopyPrint, WritesTheExactByteStreams) {
  for (const auto& lines : {mixed_lines(), std::vector<std::string>{"one\tline"}}) {
    SCOPED_TRACE(lines.size());
    scenario::Outcome copy = go("Alt-F 'y'", "", {}, lines);
    EXPECT_EQ(copy.file(kCopyName), expanded(lines));
    scenario::Outcome print = go("Alt-H 'y'", "", {}, lines);
    EXPECT_EQ(print.printer_text(), expanded(lines));
    scenario::Outcome hard = go("'y'", " /h", {}, lines);
    EXPECT_TRUE(hard.exited());
    EXPECT_EQ(hard.exit_code, 0);
    EXPECT_EQ(hard.printer_text(), as_stored(lines));
  }
  EXPECT_EQ(expanded({"\tAb"}), std::string(8, ' ') + "Ab\r\n");
}

// A second Alt-F writes the copy anew under the same name; n leaves an
// existing file as it was.
TEST_P(CopyPrint, ASecondCopyReplacesTheFirstAndNoLeavesAnOlderOne) {
  const std::string expected = expanded(scenario::numbered_lines(60));
  scenario::Outcome twice = go("Alt-F 'y' Alt-F 'y'");
  EXPECT_EQ(twice.file(kCopyName), expected);

  OwnDir dir;
  dir.put(kCopyName, "older copy");
  scenario::Outcome declined = go("Alt-F 'n'", "", {}, scenario::numbered_lines(60), dir.path);
  EXPECT_EQ(declined.file(kCopyName), "older copy");
  scenario::Outcome replaced = go("Alt-F 'y'", "", {}, scenario::numbered_lines(60), dir.path);
  EXPECT_EQ(replaced.file(kCopyName), expected);
}

// ---- Failures ----------------------------------------------------------------

// A failed create, a write that fails or writes short (text or line end),
// a failed close: the message on standard output, exit code 1, the screen
// as the question left it, and no copy left behind.
TEST_P(CopyPrint, FailuresReportTheWriteErrorAndEndWithCode1) {
  pc::Faults create, close, printer;
  create.create_refused = true;
  close.close_fails = true;
  printer.printer_fails = true;
  struct Case {
    const char* what;
    std::string tail, script;
    pc::Faults faults;
    long printed;  // bytes that reached the printer before the failure
  };
  // Writes are counted from 0: line 0's text, its line end, line 1's text ...
  const std::vector<Case> cases = {
      {"copy: create refused", "", "Alt-F 'y'", create, 0},
      {"copy: first text write fails", "", "Alt-F 'y'", pc::failing_write(0), 0},
      {"copy: first line end fails", "", "Alt-F 'y'", pc::failing_write(1), 0},
      {"copy: a later text write fails", "", "Alt-F 'y'", pc::failing_write(6), 0},
      {"copy: a text write is short", "", "Alt-F 'y'", pc::short_write(4), 0},
      {"copy: a line end is short", "", "Alt-F 'y'", pc::short_write(3), 0},
      {"copy: the last line end fails", "", "Alt-F 'y'", pc::failing_write(119), 0},
      {"copy: close fails", "", "Alt-F 'y'", close, 0},
      {"Alt-H: printer fails", "", "Alt-H 'y'", printer, 0},
      {"Alt-H: a text write fails", "", "Alt-H 'y'", pc::failing_write(2), 8},
      {"Alt-H: a line end is short", "", "Alt-H 'y'", pc::short_write(3), 15},
      {"/h: printer fails", " /h", "'y'", printer, 0},
      {"/h: a text write is short", " /h", "'y'", pc::short_write(2), 11},
      {"/h: a text write fails", " /h", "'y'", pc::failing_write(4), 16},
      {"/h: the form feeds fail", " /h", "'y'", pc::failing_write(120),
       long(as_stored(scenario::numbered_lines(60)).size()) - 2},
      {"/h: the form feeds are short", " /h", "'y'", pc::short_write(120),
       long(as_stored(scenario::numbered_lines(60)).size()) - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario::Outcome out = go(c.script, c.tail, c.faults);
    EXPECT_TRUE(out.exited());
    EXPECT_EQ(out.exit_code, 1);
    EXPECT_FALSE(out.has_file(kCopyName)) << "no cut-short copy is left";
    EXPECT_EQ(long(out.pc->printer_bytes.size()), c.printed);
    bool copy = c.script.rfind("Alt-F", 0) == 0;
    std::string prompt = copy ? kCopyPrompt : kPrinterPrompt;
    EXPECT_EQ(out.console_text(), prompt + kError);
    if (c.tail.empty()) {
      // Right behind the question (the copy's runs on into row 11); no final fill.
      int col = (copy ? 5 : 29) + int(prompt.size());
      EXPECT_EQ((out.row(10) + out.row(11)).substr(col, 16), "DOS Write Error.");
      EXPECT_EQ(out.row(24).substr(0, 79), text_of(kImageAtLoad.status_text, kStatusTextSize));
    }
    EXPECT_EQ(out.pc->cursor_start, 0x06) << "the saved cursor shape is back";
  }
  // A create that fails writes to no handle at all.
  EXPECT_EQ(go("Alt-F 'y'", "", create).pc->file_writes, 0);
}

// A refused create leaves a file that was there before as it was.
TEST_P(CopyPrint, ARefusedCreateLeavesAnExistingFile) {
  OwnDir dir;
  dir.put(kCopyName, "older copy");
  pc::Faults create;
  create.create_refused = true;
  scenario::Outcome out = go("Alt-F 'y'", "", create, scenario::numbered_lines(60), dir.path);
  EXPECT_EQ(out.exit_code, 1);
  EXPECT_EQ(out.file(kCopyName), "older copy");
}

INSTANTIATE_ON_TARGETS(CopyPrint);

}  // namespace
