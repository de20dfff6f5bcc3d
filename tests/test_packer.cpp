// The packer: its refusals (the command, end to end), line splitting, the
// header options, the MZ header, the native slot, and the image limits.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../platform/native/image_slot.h"
#include "../tools/docpack/pack.h"
#include "../viewer/image.h"
#include "scenario.h"

namespace {

namespace fs = std::filesystem;

// ---- Helpers ------------------------------------------------------------

const std::string kBuild = BUILD_DIR;
// The command under test. The constants are initialised from top to bottom within this file, so
// kBuild must stay above this one.
const std::string kDocpack = kBuild + "/bin/docpack";

using scenario::read_bytes;
using scenario::read_text;

// Binary mode keeps CR, LF and NUL bytes as given, and an earlier file is replaced. The stream
// closes on return, so a docpack started afterwards sees the whole text.
void write_text(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

using scenario::viewer_bin;

// A fresh directory for one test, removed at the end.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the six X in place, so it needs a writable buffer and not a literal.
    std::string pattern = (fs::temp_directory_path() / "packer-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  // Runs on every way out of a test, also when an ASSERT returns early.
  ~TempDir() { fs::remove_all(path); }
};

// The outcome of one run of the command.
struct PackRun {
  int exit_code;    // the command's exit code
  std::string err;  // what it wrote on standard error
};

// Runs docpack with the arguments (already quoted as the shell needs), in the
// directory cwd when one is given; standard error goes through a file in err_dir.
PackRun docpack(const std::string& args, const fs::path& err_dir, const fs::path& cwd = {}) {
  // With err_dir often being the directory under test, the error file is removed again below.
  // Otherwise it would turn up as a difference between the snapshots taken before and after the
  // run.
  const fs::path err = err_dir / "stderr.txt";
  // With cwd given, the shell changes directory first and resolves the command and the error file
  // from there. Both paths must therefore be absolute.
  std::string command = (cwd.empty() ? "" : "cd '" + cwd.string() + "' && ") + "'" + kDocpack +
                        "' " + args + " 2>'" + err.string() + "' >/dev/null";
  int status = std::system(command.c_str());
  // The exit code is read only when the status says there was a normal exit; -1 matches neither
  // the 0 nor the 1 that the tests expect.
  PackRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(err)};
  fs::remove(err);
  return r;
}

// Every file in a directory, by name, with its bytes (a link: where it points).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  // Links are tested first because is_regular_file follows them: a link to a file would otherwise
  // be recorded as that file's bytes, and replacing it by a copy would go unnoticed. The map sorts
  // by name, so the order of the directory plays no part.
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] =
        entry.is_symlink()        ? "<link to " + fs::read_symlink(entry.path()).string() + ">"
        : entry.is_regular_file() ? read_text(entry.path())
                                  : "<not a file>";
  return files;
}

// True when the refusal is one line with no control character in it but its end.
bool is_one_plain_line(const std::string& err) {
  // The test for an empty string must come first, since back() and end() - 1 need at least one
  // character. The lambda takes unsigned char so that bytes from 0x80 up do not count as negative
  // and thus as control characters.
  return !err.empty() && err.back() == '\n' &&
         std::none_of(err.begin(), err.end() - 1,
                      [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// A 16-bit value low byte first.
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// ---- Refusals of the command --------------------------------------------

struct RefusalCase {
  const char* what;          // the broken limit, for the test's output
  std::string document;      // its bytes; "<missing>": no such file; "<dir>": a directory
  std::string args;          // options after "DOCUMENT NAME -o DIR"
  std::string message;       // a fragment the error line must hold
  bool names_document;       // the line starts with the document's path
  std::string name = "DOC";  // NAME, as the shell takes it
  // The two members with defaults stand last, so a row that is not about names can leave them out
  // and gets DOC and doc.txt.
  std::string document_name = "doc.txt";
};

// Every line gets its LF, the last one too, so count is exactly the number of lines the packer
// sees.
std::string lines_of(int count, const std::string& line) {
  std::string s;
  for (int i = 0; i < count; ++i) s += line + "\n";
  return s;
}

TEST(PackerRefusals, EveryRefusalIsOneLineExitOneAndTouchesNoFile) {
  // The documents pass their limit closely where they can. A tab counts as 8 bytes: 17 tabs make
  // 136, and 15 tabs with 9 letters make 129, one over 128. 600 lines of 120 bytes need 600 * 121
  // = 72600 bytes of records, more than a 64 KB segment holds. Good lines in front of the bad one
  // show that the message counts lines from 1.
  const std::vector<RefusalCase> cases = {
      {"no lines", "", "", "no lines", true},
      {"32768 lines", lines_of(32768, ""), "", "has more than 32767 lines", true},
      {"a line of 255 bytes", "ok\n" + std::string(255, 'x') + "\n", "",
       "line 2: more than 254 bytes", true},
      {"17 tabs", "a\nb\n" + std::string(17, '\t') + "\n", "", "line 3: 136 bytes with its tabs",
       true},
      {"129 bytes once expanded", std::string(15, '\t') + std::string(9, 'x'), "",
       "line 1: 129 bytes", true},
      {"records past the stack", lines_of(600, std::string(120, 'y')), "", "past 0xFBFE", true},
      {"copy name with a drive", "a\n", "--copy-name A:X.TXT", "not a plain DOS file name", false},
      {"copy name with a directory", "a\n", "--copy-name 'D\\X.TXT'", "not a plain DOS file name",
       false},
      {"copy name with a slash", "a\n", "--copy-name D/X.TXT", "not a plain DOS file name", false},
      {"copy name of 10 characters", "a\n", "--copy-name ABCDEF.TXT", "1 to 9 characters", false},
      {"copy name with two dots", "a\n", "--copy-name A.B.C", "more than one dot", false},
      {"copy name too long by default", "a\n", "", "must be 1 to 9 characters", false,
       "LONGERNAME"},
      {"copy name that is a device", "a\n", "--copy-name PRN", "DOS device", false},
      {"unreadable document", "<missing>", "", "cannot read", true},
      {"document that is a directory", "<dir>", "", "cannot read", true},
      {"attribute past 255", "a\n", "--normal-attr 0x100", "--normal-attr: bad value \"0x100\"",
       false},
      {"attribute not a number", "a\n", "--status-attr blue", "--status-attr: bad value", false},
      {"marker without its byte", "a\n", "--marker1 0x20", "--marker1: bad value", false},
      {"marker byte past 255", "a\n", "--marker3 7:256", "--marker3: bad value", false},
      {"option without its value", "a\n", "--copy-name", "--copy-name: needs a value", false},
      {"unknown option", "a\n", "--colour 3", "unknown option \"--colour\"", false},
      {"NAME with a directory", "a\n", "", "without a directory", false, "sub/DOC"},
      {"NAME with a line end", "a\n", "", "NAME \"a\\nb\" must be a file name without control",
       false, "'a\nb'"},
      {"NAME with a tab and ESC", "a\n", "--copy-name X",
       "NAME \"a\\tb\\x1B[31m\" must be a file name without control", false, "'a\tb\x1B[31m'"},
      {"DOCUMENT with a line end", "a\n", "", "do\\nc.txt\" must be a path without control", false,
       "DOC", "do\nc.txt"},
      {"copy name with a tab", "a\n", "--copy-name 'A\tB'", "copy name \"A\\tB\" is not", false},
      {"unknown option with ESC", "a\n", "'--\x1B[1m'", "unknown option \"--\\x1B[1m\"", false},
      {"output directory with a line end", "a\n", "-o 'x\ny'", "x\\ny: not a directory", false},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path doc = dir.path / c.document_name;
    // A document given as "<missing>" passes both branches, so no file is made for it.
    if (c.document == "<dir>")
      fs::create_directory(doc);
    else if (c.document != "<missing>")
      write_text(doc, c.document);
    // A build from before stands in the directory: it must stay as it was.
    write_text(dir.path / "DOC.EXE", "an earlier build");
    // Taken after the document and the earlier build are in place, so the comparison at the end
    // covers both, and also shows a temporary file left behind.
    const auto before = snapshot(dir.path);

    // The row's own options follow -o DIR. The row with a second -o relies on this: its message
    // must name the later directory.
    PackRun r = docpack(
        "'" + doc.string() + "' " + c.name + " -o '" + dir.path.string() + "' " + c.args, dir.path);

    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // rfind with position 0 tries the start only, so a result of 0 means that the line begins with
    // this prefix.
    EXPECT_EQ(r.err.rfind(c.names_document ? "docpack: " + doc.string() + ": " : "docpack: ", 0),
              0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(is_one_plain_line(r.err)) << r.err;
    EXPECT_EQ(snapshot(dir.path), before);
  }
}

TEST(PackerRefusals, AnOutputDirectoryThatIsNoDirectory) {
  TempDir dir;
  write_text(dir.path / "doc.txt", "a\n");
  const auto before = snapshot(dir.path);
  PackRun r = docpack(
      "'" + (dir.path / "doc.txt").string() + "' DOC -o '" + (dir.path / "nowhere").string() + "'",
      dir.path);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("nowhere: not a directory"), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(dir.path), before);
}

TEST(PackerRefusals, AFailedSecondOutputLeavesTheFirstUnchanged) {
  for (bool earlier_exe : {true, false}) {
    SCOPED_TRACE(earlier_exe ? "an earlier EXE stands" : "no EXE before");
    TempDir dir;
    write_text(dir.path / "doc.txt", "a line\n");
    if (earlier_exe) write_text(dir.path / "DOC.EXE", "an earlier build");
    // A directory that holds the name DOC makes the second output fail while DOC.EXE could still
    // be written. The snapshot then has to show the old DOC.EXE untouched, or no DOC.EXE at all
    // when there was none.
    fs::create_directory(dir.path / "DOC");  // the native build cannot take this name
    const auto before = snapshot(dir.path);
    PackRun r = docpack(
        "'" + (dir.path / "doc.txt").string() + "' DOC -o '" + dir.path.string() + "'", dir.path);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("/DOC: cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(dir.path), before);
  }
}

// A run of docpack in a child process whose address space is capped at
// limit_mb, with its peak resident memory.
struct BoundedRun {
  int exit_code;    // -1 when it did not exit
  std::string err;  // what it wrote on standard error
  long peak_kb;     // its peak resident memory
};

BoundedRun docpack_bounded(const std::vector<std::string>& args, const fs::path& err_dir,
                           long limit_mb) {
  const fs::path err = err_dir / "stderr.txt";
  // fork and wait4 take the place of system() here, because wait4 returns the resource usage of
  // this one child, without a shell in between.
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit cap{static_cast<rlim_t>(limit_mb) << 20, static_cast<rlim_t>(limit_mb) << 20};
    // Set in the child only, so the test process keeps its own limits. A limit_mb of 0 leaves the
    // address space uncapped.
    if (limit_mb > 0) setrlimit(RLIMIT_AS, &cap);
    // The streams are redirected after the fork, which leaves those of the parent alone. _exit is
    // used so that a child that cannot go on does not run the parent's exit handlers or flush its
    // buffers a second time.
    if (!freopen(err.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
    // execv wants pointers to non-const char but does not write through them. The strings belong
    // to kDocpack and args, which outlive the call, and the list must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(kDocpack.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  // ru_maxrss counts in kilobytes on Linux, the same unit as kPeakKb.
  BoundedRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(err), usage.ru_maxrss};
  fs::remove(err);
  return r;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr long kAddressSpaceMb = 0;  // the sanitizer's shadow needs more than any cap
constexpr long kPeakKb = 128 << 10;
#else
constexpr long kAddressSpaceMb = 256;
// 16 << 10 kilobytes are 16 MB, no more than the size of the two smaller documents. Reading one of
// them whole would already break this bound.
constexpr long kPeakKb = 16 << 10;
#endif

TEST(PackerRefusals, AHugeDocumentIsRefusedAtTheLimitItPassesInBoundedMemory) {
  TempDir dir;
  // 16 MB of line ends, of 100-byte lines, and a 1 GB file with a hole for its bytes.
  {
    // The block closes both streams before docpack reads the files.
    std::ofstream ends(dir.path / "ends.txt", std::ios::binary);
    const std::string mb(1 << 20, '\n');
    for (int i = 0; i < 16; ++i) ends << mb;
    std::ofstream lines(dir.path / "lines.txt", std::ios::binary);
    const std::string line = std::string(99, 'w') + "\n";
    for (int i = 0; i < (16 << 20) / 100; ++i) lines << line;
  }
  const fs::path hole = dir.path / "hole.txt";
  write_text(hole, lines_of(20, "a line"));
  fs::resize_file(hole, size_t(1) << 30);
  // The 100-byte records pass the room below the stack with this line.
  const size_t room = 0xFFFE - docpack::kStackReserve - 0x100 - viewer_bin().size();
  const std::string past_room = "line " + std::to_string(room / 100 + 1) + ": the records reach";
  struct Case {
    std::string document;
    std::string message;
  };
  // /dev/zero has no end, so a packer that read its document whole before checking it would not
  // come back. The refusal has to come while reading.
  const std::vector<Case> cases = {
      {"/dev/zero", "/dev/zero: line 1: more than 254 bytes"},
      {(dir.path / "ends.txt").string(), "ends.txt: the document has more than 32767 lines"},
      {(dir.path / "lines.txt").string(), "lines.txt: " + past_room},
      {hole.string(), "hole.txt: line 21: more than 254 bytes"},
  };
  const fs::path out = dir.path / "out";
  fs::create_directory(out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    BoundedRun r =
        docpack_bounded({c.document, "BIG", "-o", out.string()}, dir.path, kAddressSpaceMb);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(is_one_plain_line(r.err)) << r.err;
    EXPECT_LE(r.peak_kb, kPeakKb);
    // Not even a partly written or temporary file may be left in the output directory.
    EXPECT_TRUE(fs::is_empty(out));
  }
}

TEST(PackerRefusals, NeverWritesOverItsDocument) {
  struct Case {
    const char* what;
    const char* setup;  // shell commands run in the directory first
    std::string args;   // the command line there
  };
  // A NAME of NOTES stands for two outputs, NOTES and NOTES.EXE, and either may be the document.
  // Comparing path texts would miss several rows: sub/../NOTES, the hard link and the symbolic
  // links reach the same file under another name.
  const std::vector<Case> cases = {
      {"the same name, -o .", "", "NOTES NOTES -o ."},
      {"the same name, no -o", "", "NOTES NOTES"},
      {"a relative path to it", "mkdir sub", "sub/../NOTES NOTES -o ./sub/.."},
      {"the DOS build's name", "mv NOTES NOTES.EXE", "NOTES.EXE NOTES"},
      {"a hard link to it", "ln NOTES HARD", "HARD NOTES"},
      {"the document through a symbolic link", "ln -s NOTES LINK", "LINK NOTES"},
      {"a build's name a symbolic link to it", "ln -s NOTES DOC", "NOTES DOC"},
      {"an absolute directory", "", "NOTES NOTES -o \"$PWD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_text(dir.path / "NOTES", "the user's own text\n");
    // Skipped for an empty setup, since a command line that ends in && is a syntax error to the
    // shell.
    if (*c.setup)
      ASSERT_EQ(std::system(("cd '" + dir.path.string() + "' && " + c.setup).c_str()), 0);
    const auto before = snapshot(dir.path);
    // The third argument makes the test directory the current one, so the relative paths in the
    // rows mean the files just made there.
    PackRun r = docpack(c.args, dir.path, dir.path);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("is the document"), std::string::npos) << r.err;
    EXPECT_TRUE(is_one_plain_line(r.err)) << r.err;
    EXPECT_EQ(snapshot(dir.path), before);
  }
  // Another directory for the builds is fine.
  TempDir dir;
  write_text(dir.path / "NOTES", "the user's own text\n");
  fs::create_directory(dir.path / "out");
  PackRun r = docpack("NOTES NOTES -o out", dir.path, dir.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_text(dir.path / "NOTES"), "the user's own text\n");
  EXPECT_TRUE(fs::exists(dir.path / "out" / "NOTES.EXE"));
}

// ---- Builds written by the command --------------------------------------

TEST(PackerCommand, WritesTheBuildsWithTheirModesAndReplacesEarlierOnes) {
  TempDir dir;
  write_text(dir.path / "doc.txt", "one\ntwo\n");
  write_text(dir.path / "DOC01.EXE", "an earlier build");
  PackRun r = docpack(
      "'" + (dir.path / "doc.txt").string() + "' DOC01 -o '" + dir.path.string() + "'", dir.path);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.insert(e.path().filename().string());
  const std::set<std::string> expected = {"doc.txt", "DOC01", "DOC01.EXE"};
  EXPECT_EQ(names, expected);  // no temporary file left behind
  std::vector<uint8_t> exe = read_bytes(dir.path / "DOC01.EXE");
  // Fatal, because the next check reads exe[0].
  ASSERT_GT(exe.size(), 64u);
  EXPECT_EQ(exe[0], 'M');
  auto perms = fs::status(dir.path / "DOC01").permissions();
  // The mask leaves the nine permission bits. The native build has to be executable, 0755.
  EXPECT_EQ(perms & fs::perms::all, static_cast<fs::perms>(0755));
}

TEST(PackerCommand, SplitsLinesAndKeepsEveryOtherByte) {
  TempDir dir;
  // The length of 12 is needed because a literal with a NUL would otherwise end there. The CR at
  // its end meets the LF added behind it, so the pair is one line end. The lines are a, b, an
  // empty one, five mixed bytes, and last.
  const std::string doc = std::string("a\r\nb\n\n\tt\0\xFF\xE0\r", 12) + "\nlast";
  write_text(dir.path / "doc.txt", doc);
  PackRun r = docpack(
      "'" + (dir.path / "doc.txt").string() + "' DOC -o '" + dir.path.string() + "'", dir.path);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<uint8_t> exe = read_bytes(dir.path / "DOC.EXE");
  const size_t records = 64 + viewer_bin().size();
  // Segment offset 0x103 less 0xC0 is file position 0x43, the line count.
  EXPECT_EQ(le16(exe, 0x103 - 0xC0), 5);
  // Length byte and text of the five lines: 2 + 2 + 1 + 6 + 5 = 16 bytes. The literals are split
  // because "\x01a" would be read as one longer hex escape. The empty line is a lone 0 byte.
  const std::string expected = std::string(
      "\x01"
      "a"
      "\x01"
      "b"
      "\x00"
      "\x05\tt\0\xFF\xE0"
      "\x04last",
      16);
  EXPECT_EQ(std::string(exe.begin() + records, exe.end()), expected);
}

TEST(PackerCommand, HeaderOptionsLandAtTheirOffsets) {
  struct Case {
    std::string args;             // header options
    std::vector<uint8_t> header;  // bytes 0x105 to 0x10C
    std::string copy_name;        // 0x11F, 9 bytes, NUL-padded
  };
  // The rows cover each way to write a value: decimal and hex, both cases of the x, a blank or =
  // behind the option. A status attribute of 112 must arrive as 0x70. The last copy name fills all
  // 9 bytes of its field.
  const std::vector<Case> cases = {
      {"", {0x1F, 0x4E, 0x20, 0xE0, 0x50, 0xE1, 0x07, 0xE2}, std::string("DOC.TXT\0\0", 9)},
      {"--normal-attr 0x17 --status-attr=112 --marker1 0x21:0xF0 --marker2 1:2 "
       "--marker3 0X0F:0xfe --copy-name read.me",
       {0x17, 0x70, 0x21, 0xF0, 0x01, 0x02, 0x0F, 0xFE},
       std::string("read.me\0\0", 9)},
      {"--copy-name A_B-1~!.X", {0x1F, 0x4E, 0x20, 0xE0, 0x50, 0xE1, 0x07, 0xE2}, "A_B-1~!.X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TempDir dir;
    write_text(dir.path / "doc.txt", "x\ny\nz\n");
    PackRun r = docpack(
        "'" + (dir.path / "doc.txt").string() + "' DOC -o '" + dir.path.string() + "' " + c.args,
        dir.path);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<uint8_t> exe = read_bytes(dir.path / "DOC.EXE");
    auto at = [&](int offset) { return exe[offset - 0xC0]; };
    EXPECT_EQ(le16(exe, 0x103 - 0xC0), 3);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(at(0x105 + i), c.header[i]) << "offset " << 0x105 + i;
    EXPECT_EQ(std::string(exe.begin() + 0x11F - 0xC0, exe.begin() + 0x128 - 0xC0), c.copy_name);
    // The byte behind the field stays 0, so a name of full length still has its end.
    EXPECT_EQ(at(0x128), 0);
  }
}

TEST(PackerCommand, HelpAndAPackWithoutOptionsTakeTheImagesValuesAtLoad) {
  // The expected values come from the viewer's own image at load and not from a copy in this test.
  // When a default changes there, help text and packer have to follow.
  const ImageHeader& h = kImageAtLoad.header;
  auto hex = [](uint8_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return std::string(text);
  };
  TempDir dir;
  const fs::path out = dir.path / "help.txt";
  ASSERT_EQ(std::system(("'" + kDocpack + "' --help >'" + out.string() + "'").c_str()), 0);
  const std::string help = read_text(out);
  // Each option's line names the default that the image at load holds.
  const std::vector<std::pair<std::string, std::string>> defaults = {
      {"--normal-attr", hex(h.normal_attr)},
      {"--status-attr", hex(h.status_attr)},
      {"--marker1", hex(h.colour_markers[0].attr) + ":" + hex(h.colour_markers[0].marker)},
      {"--marker2", hex(h.colour_markers[1].attr) + ":" + hex(h.colour_markers[1].marker)},
      {"--marker3", hex(h.colour_markers[2].attr) + ":" + hex(h.colour_markers[2].marker)},
  };
  for (const auto& [option, value] : defaults) {
    // The blanks around the option find the line that describes it, and not a mention inside a
    // sentence. They also tie the check to the indent of the help text.
    const size_t at = help.find("  " + option + " ");
    ASSERT_NE(at, std::string::npos) << option;
    const std::string line = help.substr(at, help.find('\n', at) - at);
    EXPECT_NE(line.find("(default " + value + ")"), std::string::npos) << line;
  }
  // A pack without options writes those same values.
  write_text(dir.path / "doc.txt", "x\n");
  PackRun r = docpack(
      "'" + (dir.path / "doc.txt").string() + "' DOC -o '" + dir.path.string() + "'", dir.path);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<uint8_t> exe = read_bytes(dir.path / "DOC.EXE");
  const auto* at_load = reinterpret_cast<const uint8_t*>(&h);
  // Compares the bytes from normal_attr up to, but not including, unread_10d. The 64 skips the MZ
  // header, and the offset of header leads to the same field in the image.
  for (size_t i = offsetof(ImageHeader, normal_attr); i < offsetof(ImageHeader, unread_10d); ++i)
    EXPECT_EQ(exe[64 + offsetof(DocumentImage, header) + i], at_load[i]) << "header byte " << i;
}

TEST(PackerCommand, HelpNamesEveryOption) {
  TempDir dir;
  const fs::path out = dir.path / "help.txt";
  int status = std::system(("'" + kDocpack + "' --help >'" + out.string() + "'").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string help = read_text(out);
  for (const char* option : {"-o", "--normal-attr", "--status-attr", "--marker1", "--marker2",
                             "--marker3", "--copy-name"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

// ---- Lines --------------------------------------------------------------

TEST(SplitLines, LineEndsAndBytes) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // LF ends a line, and a single CR right in front of it belongs to the end. A CR anywhere else is
  // text, so "a\r\r\n" keeps one. An LF at the end of the document starts no further line.
  const std::vector<Case> cases = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},  // a last line without an end
      {"\n", {""}},          // one empty line
      {"\n\n", {"", ""}},
      {"a\r", {"a\r"}},  // CR alone is a byte of the line
      {"a\r\r\n", {"a\r"}},
      {"x\ry\n", {"x\ry"}},
      {std::string("\0\xFF\t\xE0\n", 5), {std::string("\0\xFF\t\xE0", 4)}},
  };
  for (const Case& c : cases) EXPECT_EQ(docpack::split_lines(c.bytes), c.lines) << c.bytes;
}

// What reading a document gives: its lines, or the refusal.
std::string read_outcome(const std::string& bytes, size_t piece) {
  try {
    // The reader is told the size of the viewer because the room left for the records depends on
    // it.
    docpack::DocumentReader reader(viewer_bin().size());
    // piece must not be 0, or the loop would not move on. substr cuts the last piece to what is
    // left.
    for (size_t at = 0; at < bytes.size(); at += piece)
      reader.add(std::string_view(bytes).substr(at, piece));
    std::string lines;
    // The brackets keep line borders visible: without them the lines a and b would look the same
    // as one line ab.
    for (const std::string& line : reader.finish()) lines += "[" + line + "]";
    return lines;
  } catch (const docpack::PackError& e) {
    return std::string("refused: ") + e.what();
  }
}

TEST(DocumentReader, ReadsPieceByPieceAsTheWholeDocumentIsSplitAndChecked) {
  // Many rows sit on an edge that a cut between pieces can upset. 128 letters and CR LF are
  // accepted, but with a CR alone at the end the line has 129 bytes and is refused, so the reader
  // cannot judge a CR before it knows what follows. 32767 line ends are accepted, and "last"
  // behind them makes one line too many.
  const std::vector<std::string> documents = {
      "a\nb",
      "a\r\nb\r\n\r\n",
      "a\r",
      std::string(128, 'x') + "\r\n" + std::string(128, 'y'),
      std::string(128, 'x') + "\r",
      std::string(254, 'x') + "\r\n",
      std::string(255, 'x'),
      "ok\n" + std::string(300, 'x') + "\r\n",
      std::string(16, '\t') + "\r\n" + std::string(17, '\t'),
      "",
      std::string(32767, '\n'),
      std::string(32768, '\n'),
      std::string(32767, '\n') + "last",
      lines_of(600, std::string(120, 'y')),
  };
  for (const std::string& bytes : documents) {
    SCOPED_TRACE(bytes.substr(0, 20) + "... (" + std::to_string(bytes.size()) + " bytes)");
    // The whole document split and built into an image: its lines or its refusal.
    std::string expected;
    // The expected result is computed by the other path, split_lines and then build_image. Both
    // must agree on the lines, and for a refusal on the exact message.
    try {
      const std::vector<std::string> lines = docpack::split_lines(bytes);
      docpack::build_image(viewer_bin(), lines, {}, "A.TXT");
      for (const std::string& line : lines) expected += "[" + line + "]";
    } catch (const docpack::PackError& e) {
      expected = std::string("refused: ") + e.what();
    }
    // Pieces of one byte part every CR from its LF. The last size hands over the document in one
    // go, and its + 1 keeps it above 0 for the empty document.
    for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(255), bytes.size() + 1})
      EXPECT_EQ(read_outcome(bytes, piece), expected) << "pieces of " << piece;
  }
}

// ---- The image ----------------------------------------------------------

TEST(BuildImage, FillsTheHeaderAndAppendsTheRecords) {
  const std::vector<uint8_t> bin = viewer_bin();
  docpack::HeaderOptions options;
  options.normal_attr = 0x12;
  docpack::Image im = docpack::build_image(bin, {"ab", "", "c"}, options, "X.TXT");
  EXPECT_EQ(im.records_offset, 0x100 + bin.size());
  // The three records take 3 + 1 + 2 bytes. Image positions are segment offsets less 0x100, so 3
  // below is the line count at 0x103 and 5 the normal attribute at 0x105.
  ASSERT_EQ(im.bytes.size(), bin.size() + 3 + 1 + 2);
  EXPECT_EQ(le16(im.bytes, 3), 3);
  EXPECT_EQ(im.bytes[5], 0x12);
  EXPECT_EQ(std::string(im.bytes.end() - 6, im.bytes.end()), std::string("\x02"
                                                                         "ab"
                                                                         "\x00"
                                                                         "\x01"
                                                                         "c",
                                                                         6));
  // Everything but the filled header fields is the viewer as given.
  for (size_t i = 0; i < bin.size(); ++i)
    if (i < 3 || (i >= 0x0D && i < 0x1F) || i >= 0x28) ASSERT_EQ(im.bytes[i], bin[i]) << i;
}

TEST(BuildImage, LimitsAtTheirEdges) {
  const std::vector<uint8_t> bin = viewer_bin();
  // Bytes the records may take: from behind the code up to the stack's room below 0xFFFE.
  const size_t room = 0xFFFE - docpack::kStackReserve - 0x100 - bin.size();
  // Records of 129 bytes (128 text bytes and the length) taking the given bytes.
  auto filling = [&](size_t bytes) {
    // Full records of 129 bytes, then one for the rest, whose length byte is part of it. For 300
    // bytes that is 2 * 129 = 258, and a last line of 41 letters takes the other 42. A rest of 1
    // gives an empty line.
    std::vector<std::string> lines(bytes / 129, std::string(128, 'r'));
    if (bytes % 129) lines.push_back(std::string(bytes % 129 - 1, 'r'));
    return lines;
  };
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool accepted;
  };
  // Limits come in pairs, the last value accepted and the first one refused. 16 tabs expand to
  // exactly 128 bytes, and one more letter is too much. The records may fill the room to its last
  // byte.
  const std::vector<Case> cases = {
      {"255 bytes", {std::string(255, 'a')}, false},
      {"16 tabs", {std::string(16, '\t')}, true},
      {"16 tabs and a byte", {std::string(16, '\t') + "x"}, false},
      {"128 bytes without tabs", {std::string(128, 'a')}, true},
      {"129 bytes without tabs", {std::string(129, 'a')}, false},
      {"one empty line", {""}, true},
      {"no lines", {}, false},
      {"32767 empty lines", std::vector<std::string>(32767), true},
      {"32768 empty lines", std::vector<std::string>(32768), false},
      {"records up to the stack's room", filling(room), true},
      {"one byte more", filling(room + 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.accepted) {
      EXPECT_NO_THROW(docpack::build_image(bin, c.lines, {}, "A.TXT"));
    } else {
      EXPECT_THROW(docpack::build_image(bin, c.lines, {}, "A.TXT"), docpack::PackError);
    }
  }
}

TEST(BuildImage, RefusesAViewerThatIsNotTheImageAtLoad) {
  std::vector<uint8_t> bin = viewer_bin();
  // Header fields the packer fills may hold anything.
  std::vector<uint8_t> header_changed = bin;
  // Position 3 is in the line count and 0x1F is the first letter of the copy name. Both are
  // overwritten when packing, so their old content does not matter.
  header_changed[3] = 0x55;
  header_changed[0x1F] = 'Z';
  EXPECT_NO_THROW(docpack::build_image(header_changed, {"a"}, {}, "A.TXT"));
  // One position from each part that must match: the entry jump, the first byte behind the
  // settings, the start of the help box at 0x12A, the first variable at 0x3BA, and the last byte
  // of the fixed part.
  for (size_t at :
       {size_t(0), size_t(0x0D), size_t(0x2A), size_t(0x2BA), size_t(sizeof(DocumentImage) - 1)}) {
    std::vector<uint8_t> changed = bin;
    // Flipping a bit changes the byte whatever its value is.
    changed[at] ^= 0x01;
    EXPECT_THROW(docpack::build_image(changed, {"a"}, {}, "A.TXT"), docpack::PackError) << at;
  }
  EXPECT_THROW(docpack::build_image(std::vector<uint8_t>(bin.begin(), bin.begin() + 100), {"a"}, {},
                                    "A.TXT"),
               docpack::PackError);
}

TEST(CopyName, PlainDosNamesOnly) {
  // check_copy_name returns an empty string for a good name and the reason otherwise. The names
  // reach up to 8 characters before the dot and 3 behind it, and CONFIG.A shows that a name may
  // begin with the letters of a device.
  for (const char* good : {"DOC01.TXT", "A", "ABCDEFGH", "a.b", "X_1-~.$$$", "NOTE.TX", "CONFIG.A"})
    EXPECT_EQ(docpack::check_copy_name(good), "") << good;
  // ABCDEFGHI keeps to 9 characters in all but has more than 8 before a dot. Device names are
  // refused in either case and with an extension too, as DOS takes nul.txt for the device NUL.
  for (const char* bad : {"",
                          "ABCDEFGHIJ",
                          "ABCDEFGHI",
                          ".TXT",
                          "A.",
                          "A.TEXT",
                          "A.B.C",
                          "C:A.TXT",
                          "A\\B",
                          "A/B",
                          "A B",
                          "A*",
                          "A?.T",
                          "A\"B",
                          "A<B",
                          "A|B",
                          "A+B",
                          "A,B",
                          "A;B",
                          "A=B",
                          "A[B]",
                          "CON",
                          "nul.txt",
                          "LPT1",
                          "com3.X",
                          "\xC4"
                          "A"})
    EXPECT_NE(docpack::check_copy_name(bad), "") << bad;
}

// ---- The MZ executable --------------------------------------------------

TEST(MakeMz, HeaderFieldsForImagesOfEverySize) {
  // With the 64 header bytes, 448 gives a file of exactly 512 bytes and 960 one of 1024, so the
  // page arithmetic is tested on its edge. 449 is one byte past it.
  for (size_t size :
       {size_t(1), size_t(448), size_t(449), size_t(960), size_t(5000), size_t(0xF000)}) {
    SCOPED_TRACE(size);
    docpack::Image im{std::vector<uint8_t>(size, 0xA5), 0x1234};
    std::vector<uint8_t> mz = docpack::make_mz(im);
    const size_t file = size + 64;
    ASSERT_EQ(mz.size(), file);
    EXPECT_EQ(mz[0], 'M');
    EXPECT_EQ(mz[1], 'Z');
    // Bytes in the last page and the number of pages. A file of 512 bytes gives 0 and 1, where 0
    // stands for a full last page; 513 bytes give 1 and 2.
    EXPECT_EQ(le16(mz, 2), file % 512);
    EXPECT_EQ(le16(mz, 4), (file + 511) / 512);
    EXPECT_EQ(le16(mz, 6), 0);
    EXPECT_EQ(le16(mz, 8), 4);
    // The least extra memory tops the image up to 0x1000 paragraphs, 64 KB. An image of 448 bytes
    // takes 28 paragraphs and asks for 4068 more.
    EXPECT_EQ(le16(mz, 10), 0x1000 - (size + 15) / 16);
    EXPECT_EQ(le16(mz, 12), 0xFFFF);
    // 0xFFF0 is -16 as a signed word: SS and CS start 16 paragraphs before the loaded image, at
    // the PSP. The image thus lies at offset 0x100 of its segment, where IP points, as in a COM
    // program.
    EXPECT_EQ(le16(mz, 14), 0xFFF0);
    EXPECT_EQ(le16(mz, 16), 0xFFFE);
    EXPECT_EQ(le16(mz, 18), 0);
    EXPECT_EQ(le16(mz, 20), 0x100);
    EXPECT_EQ(le16(mz, 22), 0xFFF0);
    EXPECT_EQ(le16(mz, 24), 0x40);
    EXPECT_EQ(le16(mz, 26), 0);
    for (int i = 28; i < 64; ++i) EXPECT_EQ(mz[i], 0) << i;
    EXPECT_TRUE(std::equal(im.bytes.begin(), im.bytes.end(), mz.begin() + 64));
  }
}

// ---- The native build ---------------------------------------------------

// A small ELF64 file: a null section, an image slot section and the section
// name table. name and type of the slot section and its size may be changed.
std::vector<uint8_t> tiny_elf(const std::string& slot_name, uint32_t slot_type, uint64_t slot_size,
                              bool with_magic = true) {
  // A section header names its section by an offset into this table. The NUL in front is the empty
  // name of section 0, the slot's name starts at 1, and .shstrtab at 1 + its length + 1.
  const std::string names = std::string("\0", 1) + slot_name + std::string("\0.shstrtab\0", 11);
  const size_t slot_at = 0x40;
  const size_t names_at = slot_at + sizeof(native::ImageSlot);
  // Rounds up to a multiple of 8 for the section headers: 13 would become 16.
  const size_t sh_at = (names_at + names.size() + 7) & ~size_t(7);
  // Sized for three section headers of 64 bytes. The first is the null section, which stays all
  // zero.
  std::vector<uint8_t> elf(sh_at + 3 * 64, 0);
  // Writes the low n bytes of v, low byte first, as the ELF header announces for the whole file.
  auto put = [&](size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) elf[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(elf.data(),
              "\x7f"
              "ELF\x02\x01\x01",
              7);
  put(0x10, 2, 2);      // executable
  put(0x12, 62, 2);     // x86-64
  put(0x28, sh_at, 8);  // section headers
  put(0x3A, 64, 2);
  put(0x3C, 3, 2);
  put(0x3E, 2, 2);  // the name table is section 2
  if (with_magic) std::memcpy(elf.data() + slot_at, native::kImageSlotMagic, 16);
  std::memcpy(elf.data() + names_at, names.data(), names.size());
  const size_t slot_sh = sh_at + 64, names_sh = sh_at + 128;
  put(slot_sh, 1, 4);
  put(slot_sh + 4, slot_type, 4);
  put(slot_sh + 0x18, slot_at, 8);
  // Only the size in the section header follows slot_size. The file keeps room for a whole
  // ImageSlot, so a too small size is found by the header and not by a short file.
  put(slot_sh + 0x20, slot_size, 8);
  put(names_sh, 1 + slot_name.size() + 1, 4);
  put(names_sh + 4, 3, 4);  // string table
  put(names_sh + 0x18, names_at, 8);
  put(names_sh + 0x20, names.size(), 8);
  return elf;
}

TEST(MakeNative, TheSlotHoldsTheImageOfTheExe) {
  const std::vector<uint8_t> elf = tiny_elf(".docimage", 1, sizeof(native::ImageSlot));
  docpack::Image im = docpack::build_image(viewer_bin(), {"first", "second"}, {}, "S.TXT");
  std::vector<uint8_t> out = docpack::make_native(elf, im);
  ASSERT_EQ(out.size(), elf.size());
  native::ImageSlot slot;
  // Copied out instead of cast, so the bytes in the vector need neither the alignment nor the type
  // of ImageSlot. 0x40 is where tiny_elf puts the slot.
  std::memcpy(&slot, out.data() + 0x40, sizeof slot);
  EXPECT_EQ(std::memcmp(slot.magic, native::kImageSlotMagic, 16), 0);
  EXPECT_EQ(slot.image_size, im.bytes.size());
  EXPECT_EQ(slot.records_offset, im.records_offset);
  std::vector<uint8_t> mz = docpack::make_mz(im);
  EXPECT_TRUE(std::equal(mz.begin() + 64, mz.end(), slot.image));
  // The rest of the slot behind the image must be zero.
  EXPECT_TRUE(std::all_of(slot.image + im.bytes.size(), std::end(slot.image),
                          [](uint8_t b) { return b == 0; }));
  // Nothing outside the slot changes.
  EXPECT_TRUE(
      std::equal(elf.begin() + 0x40 + sizeof slot, elf.end(), out.begin() + 0x40 + sizeof slot));
}

TEST(MakeNative, RefusesATemplateWithoutAUsableSlot) {
  docpack::Image im = docpack::build_image(viewer_bin(), {"a"}, {}, "S.TXT");
  struct Case {
    const char* what;
    std::vector<uint8_t> elf;
    const char* message;
  };
  std::vector<uint8_t> cut = tiny_elf(".docimage", 1, sizeof(native::ImageSlot));
  // The section headers end the file, so cutting 10 bytes leaves the last one incomplete.
  cut.resize(cut.size() - 10);
  // Each row breaks one thing. The wrong name has the same length, so the other offsets stay as
  // they are. Section type 8 is SHT_NOBITS, which takes no bytes in the file and so has no place
  // for an image.
  const std::vector<Case> cases = {
      {"no such section", tiny_elf(".docimagf", 1, sizeof(native::ImageSlot)),
       "no section .docimage"},
      {"a smaller section", tiny_elf(".docimage", 1, sizeof(native::ImageSlot) - 1), "smaller"},
      {"a section without bytes", tiny_elf(".docimage", 8, sizeof(native::ImageSlot)), "no bytes"},
      {"no magic", tiny_elf(".docimage", 1, sizeof(native::ImageSlot), false), "magic"},
      {"not an ELF file", std::vector<uint8_t>(100, 0), "ELF"},
      {"a cut file", cut, "ELF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      docpack::make_native(c.elf, im);
      // Reached only when make_native did not throw.
      ADD_FAILURE() << "accepted";
    } catch (const docpack::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(PackerCommand, NativeBuildCarriesTheSameImageAsTheExe) {
  TempDir dir;
  write_text(dir.path / "doc.txt", "alpha\nbeta\n\tgamma\n");
  PackRun r = docpack(
      "'" + (dir.path / "doc.txt").string() + "' DOC -o '" + dir.path.string() + "'", dir.path);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<uint8_t> exe = read_bytes(dir.path / "DOC.EXE");
  std::vector<uint8_t> native_build = read_bytes(dir.path / "DOC");
  // In the real program the slot's place is up to the linker, so it is looked up by its section
  // and not taken as fixed.
  docpack::SlotPlace place = docpack::find_image_slot(native_build);
  native::ImageSlot slot;
  std::memcpy(&slot, native_build.data() + place.offset, sizeof slot);
  // The EXE is the 64-byte header and the image, so what is left must match the slot in size and
  // in every byte.
  EXPECT_EQ(slot.image_size, exe.size() - 64);
  EXPECT_EQ(slot.records_offset, 0x100 + viewer_bin().size());
  EXPECT_TRUE(std::equal(exe.begin() + 64, exe.end(), slot.image));
}

}  // namespace
