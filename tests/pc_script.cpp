// Input scripts: key names, texts and mouse actions into the steps of a ScriptHost.
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "../platform/keyboard.h"
#include "pc_script.h"

namespace pc {

namespace {

struct NamedKey {
  const char* name;
  uint8_t first;  // 0x00 for an extended key, else the character
  uint8_t code;   // the code after the 0x00 (extended keys only)
};

constexpr NamedKey kNamedKeys[] = {
    {"Esc", kKeyEsc, 0},   {"Enter", kKeyEnter, 0}, {"Bksp", kKeyBackspace, 0},
    {"Tab", kKeyTab, 0},   {"Space", kKeySpace, 0}, {"F1", 0, kKeyF1},
    {"F2", 0, kKeyF2},     {"F3", 0, kKeyF3},       {"F4", 0, kKeyF4},
    {"F5", 0, kKeyF5},     {"F6", 0, kKeyF6},       {"F7", 0, kKeyF7},
    {"F8", 0, kKeyF8},     {"F9", 0, kKeyF9},       {"F10", 0, kKeyF10},
    {"Home", 0, kKeyHome}, {"Up", 0, kKeyUp},       {"PgUp", 0, kKeyPgUp},
    {"Left", 0, kKeyLeft}, {"Right", 0, kKeyRight}, {"End", 0, kKeyEnd},
    {"Down", 0, kKeyDown}, {"PgDn", 0, kKeyPgDn},   {"Shift-F6", 0, kKeyShiftF6},
};

// Never returns, which is why callers such as number() and apply() can go straight on after a
// failed check.
[[noreturn]] void bad(const std::string& token, const char* why) {
  throw std::invalid_argument("script: " + std::string(why) + ": '" + token + "'");
}

// A whole decimal number in [lo, hi], or a complaint naming the token.
long number(const std::string& text, const std::string& token, long lo, long hi) {
  if (text.empty()) bad(token, "missing number");
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it can't use, so a leftover such as the "a" of "12a"
  // leaves *end nonzero. A value too large for long saturates and then falls outside the caller's
  // range.
  if (*end != 0 || v < lo || v > hi) bad(token, "bad number");
  return v;
}

// One token's effect on the step it belongs to; `held` is the left button's state.
void apply(const std::string& token, InputStep& step, bool& held) {
  // Reached for a text only inside a '+' group: the quotes are dropped and the characters become
  // pending together.
  if (token.size() >= 2 && token.front() == '\'' && token.back() == '\'') {
    for (size_t i = 1; i + 1 < token.size(); ++i) step.keys.push_back(token[i]);
    return;
  }
  for (const NamedKey& k : kNamedKeys) {
    // The whole token must match, with case, so "F1" can't catch "F10" and the order of the table
    // doesn't matter.
    if (token == k.name) {
      step.keys.push_back(k.first);
      if (k.first == 0) step.keys.push_back(k.code);
      return;
    }
  }
  // Exactly one character may follow the dash. "Alt-a" ends as an unknown Alt key, while "Alt-F1"
  // falls through to the unknown token at the end.
  if (token.size() == 5 && token.compare(0, 4, "Alt-") == 0) {
    char c = token[4];
    if (c >= 'A' && c <= 'Z') {
      // The letter indexes the table from 'A', so Alt-C pushes 0 and then entry 2.
      step.keys.insert(step.keys.end(), {0, kAltLetterCodes[c - 'A']});
      return;
    }
    if (c >= '0' && c <= '9') {
      step.keys.insert(step.keys.end(), {0, kAltDigitCodes[c - '0']});
      return;
    }
    bad(token, "unknown Alt key");
  }
  if (token.compare(0, 2, "x:") == 0) {
    std::string hex = token.substr(2);
    // Digits are checked here because strtol would also take a sign or a blank. At most two of
    // them keep the value within a byte: x:1B pushes 27.
    if (hex.empty() || hex.size() > 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
        (hex.size() == 2 && !std::isxdigit(static_cast<unsigned char>(hex[1])))) {
      bad(token, "bad raw byte (x:HH)");
    }
    step.keys.push_back(static_cast<uint8_t>(std::strtol(hex.c_str(), nullptr, 16)));
    return;
  }
  for (const char* click : {"Lclick", "Rclick"}) {
    std::string name = click;
    if (token.compare(0, name.size(), name) != 0) continue;
    std::string rest = token.substr(name.size());
    long n = 1;
    if (!rest.empty()) {
      if (rest[0] != '*') bad(token, "unknown token");
      // "Lclick*3" adds 3 presses. The bounds let a single token's count fit the 16-bit counter.
      n = number(rest.substr(1), token, 1, 0xFFFF);
    }
    if (name[0] == 'L') {
      step.left_presses = static_cast<uint16_t>(step.left_presses + n);
      held = false;
    } else {
      step.right_presses = static_cast<uint16_t>(step.right_presses + n);
    }
    return;
  }
  if (token == "Lhold") {
    // Counts one press as well as setting the held state, which the caller copies into the step
    // once the whole group is applied.
    step.left_presses = static_cast<uint16_t>(step.left_presses + 1);
    held = true;
    return;
  }
  if (token == "Lrelease") {
    held = false;
    return;
  }
  if (token.compare(0, 3, "Mv:") == 0 || token.compare(0, 3, "Mh:") == 0) {
    // The bounds are those of int16_t, so the cast loses nothing. Repeated tokens add up:
    // Mv:11+Mv:-3 leaves 8.
    int16_t n = static_cast<int16_t>(number(token.substr(3), token, -32768, 32767));
    int16_t& counter = token[1] == 'v' ? step.motion_vertical : step.motion_horizontal;
    counter = static_cast<int16_t>(counter + n);
    return;
  }
  bad(token, "unknown token");
}

}  // namespace

bool ScriptHost::next_input(InputStep& step, bool) {
  // The step is left untouched when the script is spent. The keyboard_only argument is ignored, so
  // a mouse step is handed out even to a keyboard wait.
  if (steps_.empty()) return false;
  step = steps_.front();
  steps_.pop_front();
  return true;
}

std::vector<InputStep> parse_script(const std::string& script) {
  std::vector<InputStep> steps;
  bool held = false;  // the left button, from Lhold until Lrelease or a click
  size_t i = 0;
  // The cast matters because isspace is undefined for negative char values.
  auto blank = [&](size_t at) { return std::isspace(static_cast<unsigned char>(script[at])); };
  while (i < script.size()) {
    if (blank(i)) {
      ++i;
      continue;
    }
    // One group: tokens joined by '+'.
    std::vector<std::string> group;
    for (;;) {
      size_t start = i;
      if (i < script.size() && script[i] == '\'') {
        // Blanks and '+' before the closing quote belong to the text. There is no escape, so a
        // text can't contain a quote.
        size_t close = script.find('\'', i + 1);
        if (close == std::string::npos) bad(script.substr(start), "unterminated text");
        i = close + 1;
        if (close == start + 1) bad("''", "empty text");
      } else {
        while (i < script.size() && !blank(i) && script[i] != '+') ++i;
      }
      std::string token = script.substr(start, i - start);
      // Catches a '+' with nothing after it, as in "PgDn+", and a doubled one. At the end of the
      // script substr(start, 1) is still valid and yields an empty string.
      if (token.empty()) bad(script.substr(start, 1), "empty token in a '+' group");
      group.push_back(token);
      if (i < script.size() && script[i] == '+') {
        ++i;
        continue;
      }
      // Only a quoted text can stop here at something else, as in 'ab'c; other tokens run on to a
      // blank, a '+' or the end.
      if (i < script.size() && !blank(i)) bad(script.substr(start), "text runs into a token");
      break;
    }
    // Separate steps make each character wait for its own input request, unlike a text in a group.
    // A button held from an earlier Lhold stays held through them.
    if (group.size() == 1 && group[0].front() == '\'') {  // a text alone: a step per character
      for (size_t k = 1; k + 1 < group[0].size(); ++k) {
        InputStep step;
        step.keys.push_back(static_cast<uint8_t>(group[0][k]));
        step.left_held = held;
        steps.push_back(step);
      }
      continue;
    }
    InputStep step;
    // Tokens act in written order and the step keeps the final button state: "Lhold+Lrelease"
    // counts a press but leaves left_held false.
    for (const std::string& token : group) apply(token, step, held);
    step.left_held = held;
    steps.push_back(step);
  }
  return steps;
}

}  // namespace pc
