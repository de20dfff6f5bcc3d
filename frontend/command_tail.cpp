// The command tail as DOS gives it to a program.
#include "command_tail.h"

namespace frontend {

std::string command_tail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > kTailLimit) tail.resize(kTailLimit);
  return tail;
}

}  // namespace frontend
