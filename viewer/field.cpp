// The line input field of the page and find prompts.
#include "viewer.h"

namespace viewer {

InputEnd read_input_field(uint16_t field) { (void)field; return InputEnd::cancelled; }

}  // namespace viewer
