// The tests' kit for the PC model: scripted input, the write faults a test
// asks for, and the ports read and written outside a run.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "../platform/pc/pc_model.h"

namespace pc {

// A scripted host: hands out the steps in order, then stops.
class ScriptHost : public Host {
 public:
  explicit ScriptHost(std::vector<InputStep> steps) : steps_(steps.begin(), steps.end()) {}
  bool next_input(InputStep& step, bool) override;
  size_t remaining() const { return steps_.size(); }

 private:
  std::deque<InputStep> steps_;
};

// Parses a script such as "PgDn F7 'lord' Enter Lclick Rclick Mv:11 Esc".
// Tokens are separated by blanks; tokens joined by '+' form one step
// ("PgDn+Lclick": a key waiting together with a press). Tokens: key names
// (Esc Enter Bksp Tab Space F1..F10 Home End PgUp PgDn Up Down Left Right
// Alt-A..Alt-Z Alt-0..Alt-9 Shift-F6), 'text' (one step per character; it
// may hold blanks; inside a '+' group all its characters join the one step),
// x:HH (a raw keyboard byte), Lclick[*n], Lhold (a press still held),
// Lrelease, Rclick[*n], Mv:N and Mh:N (motion counts). The left button stays
// held from Lhold until Lrelease or an Lclick. Throws std::invalid_argument
// naming a bad token.
std::vector<InputStep> parse_script(const std::string& script);

// Faults with only the n-th write failing, or only the n-th write landing short.
inline Faults failing_write(int n) {
  Faults f;
  f.write_fails_at = n;
  return f;
}
inline Faults short_write(int n) {
  Faults f;
  f.write_short_at = n;
  return f;
}

}  // namespace pc
