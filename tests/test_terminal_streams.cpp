// The command tail built from the arguments, and the print spooler that the
// printer handle writes to.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_tail.h"
#include "printer.h"

namespace {

TEST(TerminalCommandTail, ArgumentsAsDosGivesThem) {
  struct Case {
    std::vector<const char*> argv;
    std::string tail;
  };
  const Case cases[] = {
      {{"DOC01"}, ""},      {{"DOC01", "/s"}, " /s"},   {{"DOC01", "/s", "/c"}, " /s /c"},
      {{"DOC01", ""}, " "}, {{"DOC01", "a b"}, " a b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frontend::command_tail(static_cast<int>(c.argv.size()), c.argv.data()), c.tail);
  std::string long_argument(200, 'x');
  const char* argv[] = {"DOC01", long_argument.c_str()};
  std::string tail = frontend::command_tail(2, argv);
  EXPECT_EQ(tail.size(), frontend::kTailLimit);
  EXPECT_EQ(tail, " " + std::string(125, 'x'));
}

// A directory with a stand-in spooler named `lp`, put first on PATH.
class TerminalSpooler : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/spooler-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_path_ = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    std::string rm = "rm -rf '" + dir_ + "'";
    (void)!system(rm.c_str());
  }
  void stand_in(const std::string& body) {
    std::ofstream(dir_ + "/lp") << "#!/bin/sh\n" << body << "\n";
    chmod((dir_ + "/lp").c_str(), 0755);
  }
  std::string received() {
    std::ifstream in(dir_ + "/received", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_, old_path_;
};

// A printout the size of a document, every byte value in it.
std::vector<uint8_t> printout(size_t size = 30000) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  return bytes;
}

std::string text_of(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST_F(TerminalSpooler, BytesReachTheSpoolerWhole) {
  stand_in("cat > \"$(dirname \"$0\")/received\"; echo request id is 7");
  frontend::Spooler spooler;
  const uint8_t first[] = {'L', 'i', 'n', 'e', 0x00, 0x09, 0xFF, '\r', '\n'};
  const uint8_t second[] = {0x0C, 0x0C};
  EXPECT_EQ(spooler.write(first, sizeof first), long(sizeof first));
  EXPECT_EQ(spooler.write(second, sizeof second), long(sizeof second));
  frontend::SpoolReport report = spooler.finish();
  EXPECT_EQ(report.failures, std::vector<std::string>{});
  EXPECT_EQ(report.said, "request id is 7\n");
  EXPECT_EQ(received(), std::string("Line\0\t\xFF\r\n\f\f", 11));
}

// However the spooler ends, a printout it did not take whole is reported,
// with what it said.
TEST_F(TerminalSpooler, APrintoutNotTakenWholeIsReported) {
  struct Case {
    const char* lp;
    std::string failure;  // empty: taken whole
    std::string said;
  };
  const std::string lost = "; the printout may be lost";
  const Case cases[] = {
      {"cat > \"$(dirname \"$0\")/received\"", "", ""},
      {"exit 0", "lp: took none of the printout's 30000 bytes; nothing was printed", ""},
      {"head -c 100 > /dev/null",
       "lp: took only 100 of the printout's 30000 bytes; the rest is lost", ""},
      {"echo no destination >&2; exit 3", "lp: ended with status 3" + lost, "no destination\n"},
      {"cat > /dev/null; echo stopped; kill -9 $$", "lp: ended by signal 9 (Killed)" + lost,
       "stopped\n"},
      {"printf 'no line end'", "lp: took none of the printout's 30000 bytes; nothing was printed",
       "no line end\n"},
  };
  std::vector<uint8_t> bytes = printout();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lp);
    stand_in(c.lp);
    frontend::Spooler spooler;
    EXPECT_EQ(spooler.write(bytes.data(), bytes.size()), long(bytes.size()));
    frontend::SpoolReport report = spooler.finish();
    EXPECT_EQ(report.failures,
              c.failure.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.failure});
    EXPECT_EQ(report.said, c.said);
  }
  EXPECT_EQ(received(), text_of(bytes));
}

// Without a spooler, or without room for the printout, the write fails,
// nothing is started and the cause is reported.
TEST_F(TerminalSpooler, APrintoutThatCannotBeSpooledFailsTheWrite) {
  stand_in("cat > \"$(dirname \"$0\")/received\"");
  struct Case {
    std::string path, tmpdir, failure;
  };
  const Case cases[] = {
      {dir_ + "/none", "",
       "printing needs the lp command (as CUPS provides it); none found on PATH"},
      {"", dir_ + "/none",
       "lp: cannot spool the printout in " + dir_ + "/none: No such file or directory"},
  };
  const char* tmpdir = getenv("TMPDIR");
  std::string old_tmpdir = tmpdir ? tmpdir : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    if (!c.path.empty()) setenv("PATH", c.path.c_str(), 1);
    if (!c.tmpdir.empty()) setenv("TMPDIR", c.tmpdir.c_str(), 1);
    frontend::Spooler spooler;
    const uint8_t line[] = {'x', '\r', '\n'};
    EXPECT_EQ(spooler.write(line, sizeof line), -1);
    EXPECT_EQ(spooler.write(line, sizeof line), -1);
    spooler.end_job();
    frontend::SpoolReport report = spooler.finish();
    EXPECT_EQ(report.failures, std::vector<std::string>{c.failure});
    setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
    if (tmpdir)
      setenv("TMPDIR", old_tmpdir.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  EXPECT_FALSE(std::ifstream(dir_ + "/received")) << "a printout cut short went to the spooler";
}

// Each printout is a job of its own, with the spooler as soon as it ends;
// one that the spooler loses is named among the others.
TEST_F(TerminalSpooler, EachPrintoutIsAJobOfItsOwn) {
  stand_in("d=$(dirname \"$0\"); cat > \"$d/job.$$\"; [ \"$(head -c 5 \"$d/job.$$\")\" != third ]");
  frontend::Spooler spooler;
  const std::string printouts[] = {"first printout\r\n", "second\r\n", "third\r\n"};
  for (const std::string& p : printouts) {
    EXPECT_EQ(spooler.write(reinterpret_cast<const uint8_t*>(p.data()), p.size()), long(p.size()));
    spooler.end_job();
  }
  EXPECT_EQ(spooler.jobs(), 3);
  frontend::SpoolReport report = spooler.finish();
  EXPECT_EQ(report.failures, std::vector<std::string>{"printout 3 of 3: lp: ended with status 1"
                                                      "; the printout may be lost"});
  std::multiset<std::string> jobs;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    if (entry.path().filename().string().rfind("job.", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    jobs.insert(s.str());
  }
  EXPECT_EQ(jobs, std::multiset<std::string>(std::begin(printouts), std::end(printouts)));
}

// A spooler that takes its time keeps no one waiting but the end of the run.
TEST_F(TerminalSpooler, AStalledSpoolerKeepsOnlyTheEndWaiting) {
  // It gives up after about ten seconds; until then it waits for the file go.
  stand_in(
      "d=$(dirname \"$0\"); i=0; until [ -e \"$d/go\" ]; do i=$((i+1)); "
      "[ $i -gt 100 ] && exit 5; sleep 0.1; done; cat > \"$d/received\"");
  frontend::Spooler spooler;
  std::vector<uint8_t> bytes = printout(200000);  // more than a pipe holds
  EXPECT_EQ(spooler.write(bytes.data(), bytes.size()), long(bytes.size()));
  spooler.end_job();
  spooler.look_in();
  EXPECT_EQ(spooler.running(), 1);
  std::ofstream(dir_ + "/go") << "";
  frontend::SpoolReport report = spooler.finish();
  EXPECT_EQ(report.failures, std::vector<std::string>{});
  EXPECT_EQ(spooler.running(), 0);
  EXPECT_EQ(received(), text_of(bytes));
}

}  // namespace
