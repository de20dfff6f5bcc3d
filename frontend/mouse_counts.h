// Terminal mouse reports as a PC mouse driver counts them in text mode: the
// presses of each button, whether the left button is held, and motion in
// counts (16 per row, 8 per column; a wheel notch is one row). And when the
// viewer's poll sees a left press: the terminal reports a press and its
// release apart, so a press is handed on once it is known to be a click or
// a hold.
#pragma once
#include <cstdint>
#include <vector>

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

inline constexpr int64_t kClickMs = 250;  // a press released within this is a click

// Holds a left press back until its release comes within kClickMs (the
// press and the release are handed on together: a press no longer held when
// the viewer looks, PgDn) or kClickMs pass with the button down (the press
// alone: still held, Up). The reports that follow a held-back press wait
// behind it, so the order stays; other reports pass at once. Times are in
// milliseconds of a monotonic clock, from the caller.
class ClickTimer {
 public:
  // Takes the reports read at `now`; every batch that is ready is added to
  // `ready`, each to be handed on as a step of its own.
  void take(const std::vector<MouseReport>& reports, int64_t now,
            std::vector<std::vector<MouseReport>>& ready);
  // The time has come to `now`: a held-back press still down is handed on.
  void tick(int64_t now, std::vector<std::vector<MouseReport>>& ready);
  // Milliseconds from `now` until tick has something to hand on; -1 for never.
  int wait_ms(int64_t now) const;

 private:
  bool holding_ = false;             // a left press is held back
  int64_t pressed_at_ = 0;           // when it was read
  std::vector<MouseReport> behind_;  // the press and the reports after it
};

}  // namespace frontend
