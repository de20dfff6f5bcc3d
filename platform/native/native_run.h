// Runs the viewer core natively on a PC model: the core's machine operations
// become service calls on the model, and the run comes back here when the
// program exits, when the input host has nothing more, or when the core asks
// for a service the model does not have.
#pragma once
#include <cstdint>
#include <string>

#include "../pc/pc_model.h"

namespace native {

enum class RunEnd {
  exited,       // the program ended: model.exit_code
  stopped,      // a key wait found the input host spent
  unsupported,  // a service the model lacks: model.last_error
  refused,      // the host cannot show the screen the viewer was about to change
  returned,     // run_routine only: the routine came back
};

// How a run of the viewer ended, as the host is given it.
struct RunResult {
  RunEnd end = RunEnd::returned;
  int exit_code = -1;      // the program's code when it exited
  std::string error;       // what ended it otherwise
  std::string file_error;  // the first failure of a file service, with its cause
};

// The model must hold a loaded program (PcModel::load); records_offset is the
// offset of its first LineRecord in the program segment.
RunResult run_viewer(pc::PcModel& model, uint16_t records_offset);

// Points the core's machine at a model without running the viewer, so a
// test can call single core routines (none that ends the run: a service that
// ends it reports last_error on stderr and aborts).
void attach(pc::PcModel& model, uint16_t records_offset);

// Attaches, then calls one core routine; comes back with `returned` when it
// returns, or with how the run ended inside it (exit, spent input, unsupported).
RunEnd run_routine(pc::PcModel& model, uint16_t records_offset, void (*routine)());

}  // namespace native
