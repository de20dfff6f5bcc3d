// What the terminal's description says.
#include "terminal_info.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace frontend {

namespace {

const char* text_capability(const char* name) {
  const char* s = tigetstr(name);
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

}  // namespace

TerminalInfo describe_terminal(int tty_fd) {
  TerminalInfo info;
  int error = 0;
  if (setupterm(nullptr, tty_fd, &error) != OK) return info;
  info.usable = text_capability("cup") != nullptr;
  int n = tigetnum("colors");
  info.colours = n > 0 ? n : 0;
  // The keys the viewer's PC keyboard has, by their capability names.
  static constexpr struct {
    const char* name;
    uint8_t code;
  } kKeys[] = {{"kf1", 0x3B},   {"kf2", 0x3C},   {"kf3", 0x3D}, {"kf4", 0x3E},   {"kf5", 0x3F},
               {"kf6", 0x40},   {"kf7", 0x41},   {"kf8", 0x42}, {"kf9", 0x43},   {"kf10", 0x44},
               {"khome", 0x47}, {"kcuu1", 0x48}, {"kpp", 0x49}, {"kcub1", 0x4B}, {"kcuf1", 0x4D},
               {"kend", 0x4F},  {"kcud1", 0x50}, {"knp", 0x51}, {"kich1", 0x52}, {"kdch1", 0x53},
               {"kcbt", 0x0F}};
  for (auto& k : kKeys)
    if (const char* s = text_capability(k.name))
      if (s[0] == '\033' && s[1] != 0) info.keys.push_back({s, {0x00, k.code}});
  del_curterm(cur_term);
  return info;
}

}  // namespace frontend
