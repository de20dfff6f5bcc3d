// Terminal mouse reports as a PC mouse driver counts them in text mode: the
// presses of each button, whether the left button is held, and motion in
// counts (16 per row, 8 per column; a wheel notch is one row).
#pragma once
#include <cstdint>

#include "../platform/pc/pc_model.h"
#include "key_decoder.h"

namespace frontend {

inline constexpr int kCountsPerRow = 16;  // more than the 10 counts that move a line
inline constexpr int kCountsPerColumn = 8;

class MouseCounts {
 public:
  // Adds a report to the counts of the step being gathered.
  void add(const MouseReport& report, pc::InputStep& step);
  // The held state of the left button, for every step handed on.
  bool left_held() const { return left_held_; }

 private:
  bool placed_ = false;     // a position has been reported
  int row_ = 0, col_ = 0;   // the last position reported
  bool left_held_ = false;  // the left button is down
};

}  // namespace frontend
