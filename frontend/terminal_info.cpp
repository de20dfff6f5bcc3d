// What the terminal's description says.
#include "terminal_info.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "../platform/keyboard.h"

namespace frontend {

namespace {

// tigetstr gives -1 for a name that is no string capability and null for an absent one; both
// become null here.
const char* text_capability(const char* name) {
  const char* s = tigetstr(name);
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

}  // namespace

TerminalInfo describe_terminal(int tty_fd) {
  TerminalInfo info;
  int error = 0;
  // Given an error pointer, setupterm returns on an unknown terminal type instead of ending the
  // process.
  if (setupterm(nullptr, tty_fd, &error) != OK) return info;
  info.usable = text_capability("cup") != nullptr;
  int n = tigetnum("colors");
  // Negative answers (no such number) become 0.
  info.colours = n > 0 ? n : 0;
  // The keys the viewer's PC keyboard has, by their capability names.
  static constexpr struct {
    const char* name;
    uint8_t code;
  } kKeys[] = {{"kf1", kKeyF1},       {"kf2", kKeyF2},       {"kf3", kKeyF3},
               {"kf4", kKeyF4},       {"kf5", kKeyF5},       {"kf6", kKeyF6},
               {"kf7", kKeyF7},       {"kf8", kKeyF8},       {"kf9", kKeyF9},
               {"kf10", kKeyF10},     {"khome", kKeyHome},   {"kcuu1", kKeyUp},
               {"kpp", kKeyPgUp},     {"kcub1", kKeyLeft},   {"kcuf1", kKeyRight},
               {"kend", kKeyEnd},     {"kcud1", kKeyDown},   {"knp", kKeyPgDn},
               {"kich1", kKeyInsert}, {"kdch1", kKeyDelete}, {"kcbt", kKeyShiftTab}};
  // Only sequences of ESC plus at least one more byte are kept: a kf1 of ESC O P maps to 0x00,
  // kKeyF1.
  for (auto& k : kKeys)
    if (const char* s = text_capability(k.name))
      if (s[0] == '\033' && s[1] != 0) info.keys.push_back({s, {0x00, k.code}});
  // Freed only now: the strings from tigetstr have been copied into info.keys.
  del_curterm(cur_term);
  return info;
}

}  // namespace frontend
