// The DOS executable run under an emulator, served by the PC model: INT 10h,
// 11h, 21h and 33h and the ports 0x3DA and 0x3D8 go to the same handlers the
// native build uses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../pc/pc_model.h"

namespace emu {

enum class RunEnd { exited, stopped, unsupported, fault };

// Loads an MZ executable as DOS does (program segment prefix with the command
// tail at pc::kProgramSegment, the image 16 paragraphs above it, CS:IP and
// SS:SP from the header, memory above the image) and runs it until it exits,
// stops at a key wait with the input spent, or faults.
RunEnd run_dos(pc::PcModel& model, const std::vector<uint8_t>& exe, const std::string& tail);

}  // namespace emu
