// Every run ends: a viewer that waits for a key that never comes, or a
// routine that polls on without end, runs out of its budget on either target
// and says so, instead of hanging the suite; the native budget counts calls
// since the last input, so a long run that keeps taking input never runs out.
#include <gtest/gtest.h>

#include <string>

#include "../platform/emu/dos_emu.h"
#include "../platform/machine.h"
#include "../platform/native/native_run.h"
#include "scenario.h"

namespace {

using scenario::Target;

// An input host whose every step holds nothing: the viewer's key wait polls
// on and never sees a key.
class EmptySteps : public pc::Host {
 public:
  bool next_input(pc::InputStep&, bool) override {
    ++asked;
    return true;
  }
  long asked = 0;
};

class RunBudget : public scenario::OnTargets {};

TEST_P(RunBudget, AKeyWaitThatNeverSeesAKeyEndsOverBudget) {
  EmptySteps host;
  pc::PcModel model(pc::MachineConfig{}, &host);
  const docpack::Image image = scenario::image_of(scenario::numbered(30, ""));
  pc::RunEnd end;
  if (GetParam() == Target::native) {
    model.load(image.bytes, "");
    end = native::run_viewer(model, image.records_offset, 100'000).end;
  } else {
    end = emu::run_dos(model, docpack::make_mz(image), "", 2'000'000);
  }
  EXPECT_EQ(end, pc::RunEnd::over_budget);
  EXPECT_NE(model.last_error.find("budget"), std::string::npos) << model.last_error;
  EXPECT_GT(host.asked, 1000) << "the viewer kept asking for input";
  EXPECT_EQ(model.row_text(0).substr(0, 6), "line 0") << "the first page was drawn";
}

INSTANTIATE_ON_TARGETS(RunBudget);

TEST(NativeRunBudget, CountsTheCallsSinceTheLastStepOfInput) {
  struct Case {
    const char* what;
    std::string script;
    std::string pending;  // keyboard bytes waiting before the routine
    void (*routine)();
    pc::RunEnd end;
  };
  const Case cases[] = {
      {"a poll that finds a key and never reads it", "", "x",
       [] {
         for (;;) dos_input_status();
       },
       pc::RunEnd::over_budget},
      {"a read of more keys than the budget has calls, each key a step",
       "'abcdefghijklmnopqrstuvwxyz'", "",
       [] {
         for (int i = 0; i < 26; ++i) dos_read_char();
       },
       pc::RunEnd::returned},
      {"the same keys pending at once: one step, too many calls", "", "abcdefghijklmnopqrstuvwxyz",
       [] {
         for (int i = 0; i < 26; ++i) dos_read_char();
       },
       pc::RunEnd::over_budget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::ScriptHost host(pc::parse_script(c.script));
    pc::PcModel model(pc::MachineConfig{}, &host);
    model.load({}, "");
    model.keyboard.assign(c.pending.begin(), c.pending.end());
    EXPECT_EQ(native::run_routine(model, 0, c.routine, 10), c.end) << model.last_error;
    EXPECT_EQ(model.host, &host) << "the run leaves the model its own host";
  }
}

}  // namespace
