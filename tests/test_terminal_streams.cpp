// The command tail built from the arguments, and the print spooler that the
// printer handle writes to.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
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

TEST_F(TerminalSpooler, BytesReachTheSpoolerWhole) {
  stand_in("cat > \"$(dirname \"$0\")/received\"; echo request id is 7");
  frontend::Spooler spooler;
  const uint8_t first[] = {'L', 'i', 'n', 'e', 0x00, 0x09, 0xFF, '\r', '\n'};
  const uint8_t second[] = {0x0C, 0x0C};
  EXPECT_EQ(spooler.write(first, sizeof first), long(sizeof first));
  EXPECT_EQ(spooler.write(second, sizeof second), long(sizeof second));
  std::string said;
  EXPECT_TRUE(spooler.finish(said));
  EXPECT_EQ(said, "request id is 7\n");
  EXPECT_EQ(received(), std::string("Line\0\t\xFF\r\n\f\f", 11));
}

TEST_F(TerminalSpooler, NoSpoolerOnPathFailsTheWrite) {
  setenv("PATH", dir_.c_str(), 1);  // holds no lp
  frontend::Spooler spooler;
  const uint8_t line[] = {'x', '\r', '\n'};
  EXPECT_EQ(spooler.write(line, sizeof line), -1);
  EXPECT_EQ(spooler.write(line, sizeof line), -1);
  std::string said;
  EXPECT_TRUE(spooler.finish(said));  // nothing ran, nothing to report
  EXPECT_EQ(said, "");
}

TEST_F(TerminalSpooler, ASpoolerThatGoesAwayFailsTheWritesAndTheEnd) {
  stand_in("echo no destination >&2; exit 3");
  frontend::Spooler spooler;
  std::vector<uint8_t> page(1 << 20, 'x');  // more than a pipe holds: it must meet the end
  EXPECT_LT(spooler.write(page.data(), page.size()), long(page.size()));
  EXPECT_EQ(spooler.write(page.data(), 10), -1);
  std::string said;
  EXPECT_FALSE(spooler.finish(said));
  EXPECT_NE(said.find("no destination"), std::string::npos);
  EXPECT_NE(said.find("ended with status 3"), std::string::npos);
}

}  // namespace
