// The native core and the DOS executable under the emulator, run side by
// side through whole sessions: every part of the machine that the viewer can
// touch must come out the same, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

using scenario::Outcome;
using scenario::Scenario;
using scenario::Target;

// A document shaped like the shipped ones (title, chapter marks, verses and
// continuations), plus colour markers, 0xFF and a line wider than the screen.
std::vector<std::string> document() {
  std::vector<std::string> lines = {"\t\t\t\t  January 1", " ", " ", " "};
  for (int chapter = 1; chapter <= 3; ++chapter) {
    if (chapter > 1) lines.push_back(" ");
    lines.push_back(std::string("\t \0Gen   ", 9) + std::to_string(chapter));
    lines.push_back(" ");
    for (int verse = 1; verse <= 20; ++verse) {
      lines.push_back("\t   " + std::to_string(verse) + ". And the LORD spake unto Moses,");
      lines.push_back("\t  saying, this is verse " + std::to_string(verse) + " of " +
                      std::to_string(chapter));
    }
  }
  lines.push_back("marked \xE0green\xE0 \xE1magenta\xE1 \xE2grey\xE2 and \xFF here");
  lines.push_back(std::string(120, 'w'));
  lines.push_back(" ");
  lines.push_back(" ");
  return lines;
}

struct Session {
  const char* name;
  std::string tail;
  std::string script;
  void (*machine)(pc::MachineConfig&);  // tweaks of the default machine, or null
  bool exits;                           // the script ends the run (else it stops at a key wait)
  const char* evidence;                 // a text the session writes somewhere, "" for none
};

void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

void redirected(pc::MachineConfig& m) { m.stdout_redirected = true; }
void monochrome(pc::MachineConfig& m) {
  m.colour = false;
  m.ega = pc::EgaAnswer::none;
}
void no_mouse(pc::MachineConfig& m) { m.mouse = false; }
void copy_write_fails(pc::MachineConfig& m) { m.faults.write_fails_at = 3; }
void printer_fails(pc::MachineConfig& m) { m.faults.printer_fails = true; }

const Session kSessions[] = {
    {"paging", "", "PgDn PgDn Down Down Up End PgUp Home x:41 Esc", nullptr, true, ""},
    {"find_and_repeat", "", "F7 'spake' Enter 'R' F8 'F' 'moses' Enter", nullptr, false, "spake"},
    {"find_nothing", "", "F7 'pharaoh' Enter PgDn Esc", nullptr, true, "pharaoh"},
    {"chapter_jumps", "", "F2 F2 F2 F2 F3", nullptr, false, "marked green"},
    {"page_jump", "", "'2' Enter '9' '9' Enter '3' Esc", nullptr, false, "Page"},
    {"help_box", "", "F1 Esc PgDn F1", nullptr, false, "ESC: Return"},
    {"text_copy", "", "Alt-F 'y' PgDn Esc", nullptr, true, "verse 20 of 3"},
    {"copy_declined", "", "Alt-F PgDn x:41 Esc", nullptr, true, ""},
    {"copy_write_fails", "", "Alt-F 'y'", copy_write_fails, true, "DOS Write Error."},
    {"printout", "", "Alt-H 'y' Esc", nullptr, true, "verse 20 of 3"},
    {"printer_fails", "", "Alt-H 'y' Esc", printer_fails, true, "DOS Write Error."},
    {"mouse", "", "Lclick Mv:11 Mv:11 Mv:-11 Lhold Lrelease Rclick", nullptr, true, ""},
    {"no_mouse", "", "PgDn Lclick Esc", no_mouse, true, ""},
    {"monochrome", "", "F7 'verse 3' Enter F1", monochrome, false, "verse 3"},
    {"stdout_pages", " /s", "PgDn F7 'verse' Enter Esc", redirected, true, "verse 9 of 1"},
    {"stdout_on_console", " /s", "PgDn Esc", nullptr, true, "verse 9 of 1"},
    {"pause_mode", " /p", "Space Space Space Space Space Space", redirected, true, "wwww"},
    {"pause_esc", " /p", "Space Esc", nullptr, true, ""},
    {"retrace_waits", " /c", "PgDn Esc", nullptr, true, ""},
    {"hard_copy", " /h", "'y'", nullptr, true, "Printer ready?"},
    {"hard_copy_declined", " /h", "'n'", nullptr, true, "Printer ready?"},
    {"bad_argument", " /x", "", redirected, true, "Unknown Parameter."},
    {"script_spent", "", "PgDn Down", nullptr, false, "verse 12 of 1"},
};

// Names and bytes of the files a run left.
std::map<std::string, std::string> files(const Outcome& out) {
  std::map<std::string, std::string> all;
  for (const auto& entry : std::filesystem::directory_iterator(out.files_dir)) {
    all[entry.path().filename().string()] = scenario::read_text(entry.path());
  }
  return all;
}

// Every text the run left: standard output, console, printer, files, screen.
std::string everything_written(const Outcome& out) {
  std::string all = out.stdout_text() + out.console_text() + out.printer_text();
  for (const auto& [name, bytes] : files(out)) all += name + bytes;
  for (int row = 0; row < 25; ++row) all += out.row(row);
  return all;
}

// The first difference of two byte ranges, or "" when equal.
std::string first_difference(const uint8_t* a, const uint8_t* b, size_t n, const char* what) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) {
      std::ostringstream s;
      s << what << " +0x" << std::hex << i << ": native 0x" << int(a[i]) << ", dos 0x" << int(b[i]);
      return s.str();
    }
  return "";
}

class DosParity : public ::testing::TestWithParam<Session> {};

TEST_P(DosParity, BothBuildsLeaveTheSameMachine) {
  const Session& session = GetParam();
  Scenario s;
  s.document = document();
  s.tail = session.tail;
  s.script = session.script;
  s.machine.cursor_start = 0x0B;
  s.machine.cursor_end = 0x0C;
  s.machine.cursor_row = 5;
  s.machine.cursor_col = 7;
  if (session.machine) session.machine(s.machine);

  Outcome n = scenario::run(s, Target::native);
  Outcome d = scenario::run(s, Target::dos);
  ASSERT_FALSE(n.unsupported()) << n.pc->last_error;
  ASSERT_FALSE(d.unsupported()) << d.pc->last_error;
  ASSERT_FALSE(d.fault()) << d.pc->last_error;

  // The session did what it is named for.
  EXPECT_EQ(n.exited(), session.exits);
  EXPECT_NE(everything_written(n).find(session.evidence), std::string::npos) << session.evidence;

  EXPECT_EQ(n.end, d.end);
  EXPECT_EQ(n.exit_code, d.exit_code);
  EXPECT_EQ(n.host->remaining(), d.host->remaining());
  // Video memory of both adapters, the cursor, border and ports.
  EXPECT_EQ(first_difference(n.pc->segment(0xB000), d.pc->segment(0xB000), 0x10000, "video"), "");
  EXPECT_EQ(n.pc->cursor_row, d.pc->cursor_row);
  EXPECT_EQ(n.pc->cursor_col, d.pc->cursor_col);
  EXPECT_EQ(n.pc->cursor_start, d.pc->cursor_start);
  EXPECT_EQ(n.pc->cursor_end, d.pc->cursor_end);
  EXPECT_EQ(n.pc->border, d.pc->border);
  EXPECT_EQ(n.pc->port_3d8_writes, d.pc->port_3d8_writes);
  EXPECT_EQ(n.pc->retrace_reads, d.pc->retrace_reads);
  EXPECT_EQ(n.pc->retrace_waits, d.pc->retrace_waits);
  // Everything written: standard output, console, bell, printer, files.
  EXPECT_EQ(n.stdout_text(), d.stdout_text());
  EXPECT_EQ(n.console_text(), d.console_text());
  EXPECT_EQ(n.pc->bells, d.pc->bells);
  EXPECT_EQ(n.printer_text(), d.printer_text());
  EXPECT_EQ(files(n), files(d));
  // How the input was taken, and the viewer's state with the scratch buffer.
  EXPECT_EQ(n.pc->input_polls, d.pc->input_polls);
  EXPECT_EQ(n.pc->keyboard, d.pc->keyboard);
  const uint8_t* ns = n.pc->segment(pc::kProgramSegment);
  const uint8_t* ds = d.pc->segment(pc::kProgramSegment);
  EXPECT_EQ(first_difference(ns + 0x80, ds + 0x80, 0x80, "scratch"), "");
  EXPECT_EQ(first_difference(ns + kVariablesOffset, ds + kVariablesOffset, sizeof(Variables),
                             "variables"),
            "");
}

INSTANTIATE_TEST_SUITE_P(Sessions, DosParity, ::testing::ValuesIn(kSessions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
