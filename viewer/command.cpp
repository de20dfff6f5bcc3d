// Command keys and the find prompt: the first stop of every key event.
#include "viewer.h"

namespace viewer {

CommandResult command_key(KeyCode key) { return {false, key}; }
void lowercase_pattern(uint16_t field) { (void)field; }

}  // namespace viewer
