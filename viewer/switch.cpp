// The command-line switch and the hard copy.
#include "viewer.h"

namespace viewer {

void parse_switch() {}

}  // namespace viewer
