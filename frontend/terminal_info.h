// What the terminal's description says, read before anything is sent to it:
// whether it can be driven at all, its number of colours, and the sequences
// its keys send.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace frontend {

struct TerminalInfo {
  bool usable = false;  // a known type that can address the cursor
  int colours = 0;      // colours it has, 0 for none
  std::vector<std::pair<std::string, std::vector<uint8_t>>> keys;  // sequence, PC bytes
};

// Reads the description of $TERM for the terminal on `tty_fd`.
TerminalInfo describe_terminal(int tty_fd);

}  // namespace frontend
