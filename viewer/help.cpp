// The help box.
#include "viewer.h"

namespace viewer {

uint16_t show_help() { return 0; }

}  // namespace viewer
