// Terminal mouse reports as a PC mouse driver counts them.
#include "mouse_counts.h"

namespace frontend {

namespace {

// Adds counts to a 16-bit counter, stopping at its ends.
void add_counts(int16_t& counter, int counts) {
  int v = counter + counts;
  if (v > INT16_MAX) v = INT16_MAX;
  if (v < INT16_MIN) v = INT16_MIN;
  counter = static_cast<int16_t>(v);
}

}  // namespace

void MouseCounts::add(const MouseReport& r, pc::InputStep& step) {
  using Action = MouseReport::Action;
  if (r.action == Action::wheel_up) {
    add_counts(step.motion_vertical, -kCountsPerRow);
  } else if (r.action == Action::wheel_down) {
    add_counts(step.motion_vertical, kCountsPerRow);
  } else {
    if (placed_) {
      add_counts(step.motion_vertical, (r.row - row_) * kCountsPerRow);
      add_counts(step.motion_horizontal, (r.col - col_) * kCountsPerColumn);
    }
    placed_ = true;
    row_ = r.row;
    col_ = r.col;
    if (r.action == Action::press && r.button == 0) {
      ++step.left_presses;
      left_held_ = true;
    } else if (r.action == Action::press && r.button == 2) {
      ++step.right_presses;
    } else if (r.action == Action::release && (r.button == 0 || r.button == -1)) {
      left_held_ = false;
    }
  }
  step.left_held = left_held_;
}

}  // namespace frontend
