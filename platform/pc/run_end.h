// How a run of the viewer on the PC model ended: the one answer of the
// native machine (platform/native), the emulated DOS build (platform/emu)
// and the scenarios of the tests.
#pragma once

namespace pc {

enum class RunEnd {
  exited,       // the program ended: PcModel::exit_code
  stopped,      // a key wait found the input host spent
  unsupported,  // a service the model lacks: PcModel::last_error
  fault,        // the emulated program did what no PC allows: last_error
  over_budget,  // no end within the run's budget: a loop without end
  refused,      // the host cannot show the screen the program was about to change
  returned,     // native::run_routine only: the routine came back
};

}  // namespace pc
