// The DOS executable run under an emulator, served by the PC model: INT 10h,
// 11h, 21h and 33h and the ports 0x3DA and 0x3D8 go to the same handlers the
// native build uses. Like a real PC's services they keep only the 16-bit
// registers: every service leaves junk in the upper halves of EAX, EBX, ECX,
// EDX, ESI, EDI and EBP (ESP is kept whole).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../pc/pc_model.h"
#include "../pc/run_end.h"

namespace emu {

using pc::RunEnd;

// Translated blocks a run may execute before it counts as hanging: far more
// than any run of the viewer needs (about 110,000 in the longest scenario),
// and a sure end, within seconds, to a loop that never ends.
inline constexpr long kBlockBudget = 20'000'000;

// Loads an MZ executable as DOS does (program segment prefix with the command
// tail at pc::kProgramSegment, the image 16 paragraphs above it, CS:IP and
// SS:SP from the header, memory above the image) and runs it until it exits,
// stops at a key wait with the input spent, or faults. A fault (an executable
// that cannot be loaded, an interrupt other than 10h, 11h, 21h and 33h, an
// invalid instruction, memory past the megabyte, a port access wider than a
// byte) is named in model.last_error and on standard error; so is a run with
// no end within the block budget, which ends as over_budget.
RunEnd run_dos(pc::PcModel& model, const std::vector<uint8_t>& exe, const std::string& tail,
               long block_budget = kBlockBudget);

}  // namespace emu
