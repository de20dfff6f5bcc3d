// The command tail as DOS gives it to a program: the text after the program
// name with its leading separator, at most 126 characters.
#pragma once
#include <string>

namespace frontend {

inline constexpr size_t kTailLimit = 126;

// " " + the arguments joined by blanks, or "" without arguments; cut at kTailLimit.
std::string command_tail(int argc, const char* const* argv);

}  // namespace frontend
