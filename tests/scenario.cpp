// The scenario runner: a document packed with the built viewer, loaded into a
// PC model with a command tail, and run under a script of keys and mouse
// actions, natively or as the DOS executable under the emulator.
#include "scenario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "../platform/emu/dos_emu.h"
#include "../platform/native/native_run.h"

namespace scenario {

namespace {

// ---- Files of a run ------------------------------------------------------

// A fresh directory for one run's files, removed with its last owner.
struct FreshDir {
  std::filesystem::path path;
  FreshDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "scenario-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the path can be taken from the
    // pattern only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("scenario: cannot make " + pattern);
    path = pattern;
  }
  ~FreshDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

// ---- The viewer and the image --------------------------------------------

const std::vector<uint8_t>& viewer_bin() {
  // Read once per process and shared by all runs. If the lambda throws, the static stays
  // uninitialised and the next call tries again.
  static const std::vector<uint8_t> bytes = [] {
    if (!std::filesystem::exists(VIEWER_BIN_PATH))
      throw std::runtime_error(std::string("scenario: ") + VIEWER_BIN_PATH +
                               " is missing: build the DOS viewer first");
    return read_bytes(VIEWER_BIN_PATH);
  }();
  return bytes;
}

docpack::Image image_of(const Scenario& s) {
  return docpack::build_image(viewer_bin(), s.document, s.header, s.copy_name);
}

std::vector<std::string> numbered_lines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

Scenario numbered(int lines, const std::string& script, const std::string& tail) {
  Scenario s;
  s.document = numbered_lines(lines);
  s.tail = tail;
  s.script = script;
  return s;
}

std::vector<Target> targets() { return {Target::native, Target::dos}; }

const char* target_name(Target t) { return t == Target::native ? "native" : "dos"; }

void PrintTo(Target t, std::ostream* os) { *os << target_name(t); }

std::string target_test_name(const ::testing::TestParamInfo<Target>& info) {
  return target_name(info.param);
}

std::string read_text(const std::filesystem::path& path) {
  // Binary mode keeps line ends exactly as written. A file that can't be opened reads as an empty
  // string, so has_file() is what tells missing from empty.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
  const std::string text = read_text(path);
  return {text.begin(), text.end()};
}

// ---- Running -------------------------------------------------------------

Outcome run(const Scenario& s, Target target) {
  Outcome out;
  docpack::Image image = image_of(s);
  out.records_offset = image.records_offset;
  out.host = std::make_unique<pc::ScriptHost>(pc::parse_script(s.script));

  pc::MachineConfig machine = s.machine;
  // "." is the default of MachineConfig, taken here to mean that the scenario chose no directory.
  // A directory it did name is used as it is and not removed.
  if (machine.files_dir == ".") {
    auto dir = std::make_shared<FreshDir>();
    machine.files_dir = dir->path.string();
    // The outcome shares ownership, so the files outlast this function and can still be read
    // through has_file() and file().
    out.files_owner = dir;
  }
  out.files_dir = machine.files_dir;

  // The model keeps a plain pointer to the host. Since the host lives on the heap, moving the
  // outcome doesn't invalidate it.
  out.pc = std::make_unique<pc::PcModel>(machine, out.host.get());
  out.pc->load(image.bytes, s.tail);

  // Both targets run on the same model and the same packed image, so their outcomes can be
  // compared. The native run needs the records offset; the emulator gets the image wrapped as an
  // MZ executable.
  out.end = target == Target::native ? native::run_viewer(*out.pc, image.records_offset).end
                                     : emu::run_dos(*out.pc, docpack::make_mz(image), s.tail);
  // These ends fail the test without stopping it, and the outcome is still returned. An exited,
  // stopped or unsupported end is left for the test to judge.
  if (out.end == pc::RunEnd::fault || out.end == pc::RunEnd::over_budget ||
      out.end == pc::RunEnd::returned || out.end == pc::RunEnd::refused)
    ADD_FAILURE() << "the " << target_name(target) << " run ended "
                  << ::testing::PrintToString(out.end) << ": " << out.pc->last_error;
  out.exit_code = out.pc->exit_code;
  return out;
}

Outcome run_numbered(const std::string& script, int lines, Target target) {
  Outcome out = run(numbered(lines, script), target);
  EXPECT_FALSE(out.unsupported()) << out.pc->last_error;
  return out;
}

// ---- The outcome ---------------------------------------------------------

const Variables& Outcome::vars() const {
  // A view into the model's memory, not a copy: it is valid only while pc lives and shows later
  // changes. The segment starts at 0x1000 * 16 = 0x10000, and the layout of Variables must match
  // the viewer's bytes there.
  return *reinterpret_cast<const Variables*>(pc->segment(pc::kProgramSegment) + kVariablesOffset);
}

bool Outcome::has_file(const std::string& name) const {
  return std::filesystem::is_regular_file(std::filesystem::path(files_dir) / name);
}

std::string Outcome::file(const std::string& name) const {
  return read_text(std::filesystem::path(files_dir) / name);
}

}  // namespace scenario

void pc::PrintTo(RunEnd end, std::ostream* os) {
  // Indexed by the enum's value, so the names must stay in the order of RunEnd.
  static const char* const kNames[] = {"exited",      "stopped", "unsupported", "fault",
                                       "over_budget", "refused", "returned"};
  // With returned at 6, seven names are required. This checks the count, not the order.
  static_assert(sizeof kNames / sizeof kNames[0] == static_cast<int>(RunEnd::returned) + 1);
  *os << kNames[static_cast<int>(end)];
}
