// Scenarios: the viewer run on the PC model from a document, a command tail,
// a machine and a script of keys and mouse actions. The same scenario runs
// against the native core or the DOS executable under the emulator, and the
// outcome is the machine as the run left it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../platform/pc/run_end.h"
#include "pc_script.h"
#include "../tools/docpack/pack.h"
#include "../viewer/image.h"

namespace pc {
void PrintTo(RunEnd end, std::ostream* os);  // "exited", "over_budget" ... in test messages
}  // namespace pc

namespace scenario {

enum class Target { native, dos };
void PrintTo(Target t, std::ostream* os);  // "native" or "dos"

struct Scenario {
  std::vector<std::string> document;  // the lines, as bytes
  docpack::HeaderOptions header;      // defaults: the shipped builds' values
  std::string copy_name = "TEST.TXT";
  std::string tail;           // command tail as DOS gives it: "" or " /s" ...
  pc::MachineConfig machine;  // colour, EGA answer, mouse, faults ...
                              // files_dir "." (default): a fresh directory per run
  std::string script;         // pc::parse_script syntax
};

struct Outcome {
  std::unique_ptr<pc::ScriptHost> host;  // the script, with the steps the run left unread
  std::unique_ptr<pc::PcModel> pc;       // the machine after the run
  pc::RunEnd end = pc::RunEnd::stopped;  // how the run ended
  int exit_code = -1;
  uint16_t records_offset = 0;
  std::string files_dir;              // where the run's file services wrote
  std::shared_ptr<void> files_owner;  // removes a fresh files_dir with the last copy
  bool exited() const { return end == pc::RunEnd::exited; }    // the program ended
  bool stopped() const { return end == pc::RunEnd::stopped; }  // at a key wait, script spent
  bool unsupported() const { return end == pc::RunEnd::unsupported; }  // a service the model lacks
  bool fault() const { return end == pc::RunEnd::fault; }  // dos: the emulated program faulted
  // Shorthands over pc.
  uint8_t ch(int row, int col) const { return pc->cell_char(row, col); }
  uint8_t attr(int row, int col) const { return pc->cell_attr(row, col); }
  std::string row(int r) const { return pc->row_text(r); }
  const Variables& vars() const;  // the viewer's variables as the run left them
  std::string stdout_text() const { return {pc->stdout_bytes.begin(), pc->stdout_bytes.end()}; }
  std::string console_text() const { return {pc->console_bytes.begin(), pc->console_bytes.end()}; }
  std::string printer_text() const { return {pc->printer_bytes.begin(), pc->printer_bytes.end()}; }
  bool has_file(const std::string& name) const;     // a file of that name in files_dir
  std::string file(const std::string& name) const;  // its bytes ("" when missing)
};

// Runs a scenario within the targets' budgets; a run that faults or runs
// over its budget fails the test.
Outcome run(const Scenario& s, Target target = Target::native);

// The packed image of a scenario's document (viewer.bin from the build).
docpack::Image image_of(const Scenario& s);
const std::vector<uint8_t>& viewer_bin();

// A document of n lines "line 0", "line 1", ... for navigation tests.
std::vector<std::string> numbered_lines(int n);

// A scenario on numbered_lines(lines) under a script and a command tail.
Scenario numbered(int lines, const std::string& script, const std::string& tail = "");

// Runs numbered(lines, script) on a target; a service the model lacks fails
// the test (with the model's last error) and the outcome is returned as is.
Outcome run_numbered(const std::string& script, int lines, Target target);

// Both targets, and the name of each ("native" or "dos").
std::vector<Target> targets();
const char* target_name(Target t);

// The fixture of the tests that run on both targets: GetParam() is the
// target. INSTANTIATE_ON_TARGETS(Fixture) runs its tests as
// Targets/Fixture.Test/native and Targets/Fixture.Test/dos.
class OnTargets : public ::testing::TestWithParam<Target> {};
std::string target_test_name(const ::testing::TestParamInfo<Target>& info);
#define INSTANTIATE_ON_TARGETS(fixture)                                                \
  INSTANTIATE_TEST_SUITE_P(Targets, fixture, ::testing::ValuesIn(scenario::targets()), \
                           scenario::target_test_name)

// The bytes of a file, as text or as bytes (empty when it cannot be read).
std::string read_text(const std::filesystem::path& path);
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);

}  // namespace scenario
