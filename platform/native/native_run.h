// Runs the viewer core natively on a PC model: the core's machine operations
// become service calls on the model, and the run comes back here when the
// program exits, when the input host has nothing more, when the core asks
// for a service the model does not have, or when it runs on over its budget.
#pragma once
#include <cstdint>
#include <string>

#include "../pc/pc_model.h"
#include "../pc/run_end.h"

namespace native {

using pc::RunEnd;

// Service calls and port accesses a run may make without the input host
// handing it a step: far more than the viewer makes for any one key (about
// 1,500 in the longest scenario; a page drawn under retrace waits, a whole
// document printed or copied), and a sure end to a loop that polls on
// without end.
inline constexpr long kCallBudget = 2'000'000;

// How a run of the viewer ended, as the host is given it.
struct RunResult {
  RunEnd end = RunEnd::returned;
  int exit_code = -1;      // the program's code when it exited
  std::string error;       // what ended it otherwise
  std::string file_error;  // the first failure of a file service, with its cause
};

// The model must hold a loaded program (PcModel::load); records_offset is the
// offset of its first LineRecord in the program segment. A run that spends
// call_budget calls without new input ends as over_budget, named in error.
RunResult run_viewer(pc::PcModel& model, uint16_t records_offset, long call_budget = kCallBudget);

// Points the core's machine at a model without running the viewer, so a
// test can call single core routines (none that ends the run: a service that
// ends it, or a call past kCallBudget calls since the attachment, reports on
// stderr and aborts).
void attach(pc::PcModel& model, uint16_t records_offset);

// Attaches, then calls one core routine; comes back with `returned` when it
// returns, or with how the run ended inside it (exit, spent input,
// unsupported, over budget).
RunEnd run_routine(pc::PcModel& model, uint16_t records_offset, void (*routine)(),
                   long call_budget = kCallBudget);

}  // namespace native
