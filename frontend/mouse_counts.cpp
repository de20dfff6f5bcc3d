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

bool is_left_press(const MouseReport& r) {
  return r.action == MouseReport::Action::press && r.button == 0;
}

// A release of the left button, or one that does not tell its button.
bool is_left_release(const MouseReport& r) {
  return r.action == MouseReport::Action::release && (r.button == 0 || r.button == -1);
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
    if (is_left_press(r)) {
      ++step.left_presses;
      left_held_ = true;
    } else if (r.action == Action::press && r.button == 2) {
      ++step.right_presses;
    } else if (is_left_release(r)) {
      left_held_ = false;
    }
  }
  step.left_held = left_held_;
}

// ---- When a left press is seen -----------------------------------------------------

void ClickTimer::tick(int64_t now, std::vector<std::vector<MouseReport>>& ready) {
  if (!holding_ || now - pressed_at_ <= kClickMs) return;
  ready.push_back(std::move(behind_));
  behind_.clear();
  holding_ = false;
}

void ClickTimer::take(const std::vector<MouseReport>& reports, int64_t now,
                      std::vector<std::vector<MouseReport>>& ready) {
  tick(now, ready);  // a press that was over its time before these came
  std::vector<MouseReport> passing;
  for (const MouseReport& r : reports) {
    if (!holding_ && is_left_press(r)) {
      holding_ = true;
      pressed_at_ = now;
    }
    (holding_ ? behind_ : passing).push_back(r);
    if (holding_ && is_left_release(r)) {  // a click: the press and all behind it at once
      passing.insert(passing.end(), behind_.begin(), behind_.end());
      behind_.clear();
      holding_ = false;
    }
  }
  if (!passing.empty()) ready.push_back(std::move(passing));
}

int ClickTimer::wait_ms(int64_t now) const {
  if (!holding_) return -1;
  int64_t left = pressed_at_ + kClickMs + 1 - now;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace frontend
