// The viewer templates that the packer carries inside itself.
#pragma once
#include <cstdint>
#include <vector>

namespace docpack {

// The DOS viewer from offset 0x100 to the end of its code.
std::vector<uint8_t> dos_template();
// The native viewer with its empty image slot.
std::vector<uint8_t> native_template();

}  // namespace docpack
