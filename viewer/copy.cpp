// The text copy to disk and the printout.
#include "viewer.h"

namespace viewer {

uint16_t write_all_lines(uint16_t handle) { (void)handle; return 2; }
uint16_t clone_to_disk() { return 0; }
uint16_t print_document() { return 0; }

}  // namespace viewer
