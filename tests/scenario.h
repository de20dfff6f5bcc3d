// Scenarios: the viewer run on the PC model from a document, a command tail,
// a machine and a script of keys and mouse actions. The same scenario runs
// against the native core or the DOS executable under the emulator, and the
// outcome is the machine as the run left it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc_script.h"
#include "../tools/docpack/pack.h"
#include "../viewer/image.h"

namespace scenario {

enum class Target { native, dos };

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
  bool exited = false;                   // the program ended (else: stopped at a key wait)
  int exit_code = -1;
  bool unsupported = false;  // a service the model lacks was asked for
  bool stopped = false;      // the run stopped at a key wait with the script spent
  bool fault = false;        // dos target: the emulated program faulted
  uint16_t records_offset = 0;
  std::string files_dir;              // where the run's file services wrote
  std::shared_ptr<void> files_owner;  // removes a fresh files_dir with the last copy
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

// The targets available in this build (native always; dos when the emulator is built).
std::vector<Target> targets();
const char* target_name(Target t);  // "native" or "dos", for test names

// The bytes of a file, as text or as bytes (empty when it cannot be read).
std::string read_text(const std::filesystem::path& path);
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);

}  // namespace scenario
