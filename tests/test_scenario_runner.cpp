// The scenario runner itself: how a run ends, what the outcome holds, and
// where a run's files go.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scenario.h"

namespace {

using scenario::Scenario;
using scenario::Target;

// Each target test fills a Scenario with a document and a key script, runs it on the target given
// as parameter and reads the machine, the viewer's variables and the files directory back from the
// Outcome. The image tests at the end run no viewer and check the bytes of a built image directly.
class ScenarioRunner : public scenario::OnTargets {};

TEST_P(ScenarioRunner, ARunEndsByExitOrAtTheKeyWaitWithTheScriptSpent) {
  struct Case {
    const char* script;
    bool exited, stopped;
  };
  const Case cases[] = {{"", false, true}, {"PgDn", false, true}, {"Esc", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Scenario s;
    s.document = scenario::numbered_lines(30);
    s.script = c.script;
    scenario::Outcome out = scenario::run(s, GetParam());
    ASSERT_FALSE(out.unsupported()) << out.pc->last_error;
    EXPECT_EQ(out.exited(), c.exited);
    EXPECT_EQ(out.stopped(), c.stopped);
    // The code stays -1 for a run that only stopped, so a viewer waiting for a key cannot pass for
    // an exit with 0.
    EXPECT_EQ(out.exit_code, c.exited ? 0 : -1);
    EXPECT_EQ(out.host->remaining(), 0u);
  }
}

TEST_P(ScenarioRunner, TheOutcomeShowsTheMachineAndTheViewersVariables) {
  Scenario s;
  s.document = scenario::numbered_lines(30);
  s.script = "PgDn";
  scenario::Outcome out = scenario::run(s, GetParam());
  ASSERT_TRUE(out.stopped());
  EXPECT_EQ(out.vars().top_line, 24);
  EXPECT_EQ(out.row(0).substr(0, 7), "line 24");
  EXPECT_EQ(out.ch(0, 0), 'l');
  EXPECT_EQ(out.records_offset, scenario::image_of(s).records_offset);
}

TEST_P(ScenarioRunner, EachRunGetsAFreshFilesDirectoryRemovedWithTheOutcome) {
  Scenario s;
  s.document = scenario::numbered_lines(3);
  // Declared outside the block because the path is still needed after both outcomes are destroyed.
  std::string dir;
  {
    scenario::Outcome a = scenario::run(s, GetParam());
    scenario::Outcome b = scenario::run(s, GetParam());
    dir = a.files_dir;
    EXPECT_NE(a.files_dir, b.files_dir);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_FALSE(a.has_file("TEST.TXT"));
    // An absent file also reads as empty text, so only has_file tells the two apart.
    EXPECT_EQ(a.file("TEST.TXT"), "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

INSTANTIATE_ON_TARGETS(ScenarioRunner);

TEST(ScenarioImage, TheImageCarriesTheDocumentBehindTheViewer) {
  Scenario s;
  s.document = {"ab", "", "c"};
  docpack::Image image = scenario::image_of(s);
  EXPECT_EQ(image.records_offset, 0x100 + scenario::viewer_bin().size());
  size_t at = image.records_offset - 0x100;
  ASSERT_EQ(image.bytes.size(), at + 3 + 1 + 2);
  EXPECT_EQ(image.bytes[at], 2);
  EXPECT_EQ(image.bytes[at + 3], 0);
  EXPECT_EQ(image.bytes[at + 4], 1);
  const auto* im = reinterpret_cast<const DocumentImage*>(image.bytes.data());
  EXPECT_EQ(im->header.line_count, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(im->header.copy_name)), "TEST.TXT");
}

TEST(ScenarioImage, NumberedLinesCountFromZero) {
  EXPECT_EQ(scenario::numbered_lines(3), (std::vector<std::string>{"line 0", "line 1", "line 2"}));
  EXPECT_TRUE(scenario::numbered_lines(0).empty());
}

}  // namespace
