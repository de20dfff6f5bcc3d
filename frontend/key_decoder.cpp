// Terminal input as the PC keyboard gives it.
#include "key_decoder.h"

#include <algorithm>

#include "cp437.h"

namespace frontend {

namespace {

// ---- PC key codes ------------------------------------------------------------

struct KeyCodes {
  uint8_t plain, shift, ctrl, alt;  // the code behind the 0x00 with each modifier
};

// In PcKey order.
constexpr KeyCodes kKeyCodes[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Insert
    {0x53, 0x53, 0x93, 0xA3},  // Delete
};

// Alt scan codes of the letters a-z and of the digits 0-9.
constexpr uint8_t kAltLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint8_t kAltDigits[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kLongestSequence = 32;  // a longer run is no sequence of a key

// An extended key: 0x00, then its code.
void put_extended(DecodedInput& out, uint8_t code) {
  out.keys.push_back(0x00);
  out.keys.push_back(code);
}

// A key with modifiers as the PC codes it.
void put_key(DecodedInput& out, PcKey key, Modifiers mods) {
  put_extended(out, extended_code(key, mods));
}

// xterm's modifier parameter: 1 + shift 1, alt 2, ctrl 4, meta 8.
Modifiers modifiers_of(int param) {
  Modifiers m;
  if (param < 2) return m;
  int bits = param - 1;
  m.shift = bits & 1;
  m.alt = (bits & 2) || (bits & 8);
  m.ctrl = bits & 4;
  return m;
}

// The numbers of a parameter string "n;m" (empty fields give -1; sub-parameters dropped).
std::vector<int> numbers_of(const std::string& params) {
  std::vector<int> n{-1};
  bool sub = false;
  for (char c : params) {
    if (c == ';') {
      n.push_back(-1);
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      int& v = n.back();
      v = (v < 0 ? 0 : v) * 10 + (c - '0');
      if (v > 9999) v = 9999;
    }
  }
  return n;
}

// Keys by the final byte of CSI 1;m X or SS3 X.
bool key_of_final(char f, PcKey& key) {
  switch (f) {
    case 'A':
      key = PcKey::up;
      return true;
    case 'B':
      key = PcKey::down;
      return true;
    case 'C':
      key = PcKey::right;
      return true;
    case 'D':
      key = PcKey::left;
      return true;
    case 'H':
      key = PcKey::home;
      return true;
    case 'F':
      key = PcKey::end;
      return true;
    case 'P':
      key = PcKey::f1;
      return true;
    case 'Q':
      key = PcKey::f2;
      return true;
    case 'R':
      key = PcKey::f3;
      return true;
    case 'S':
      key = PcKey::f4;
      return true;
    default:
      return false;
  }
}

// Keys by the number of CSI n ~. Numbers 25-34 are the shifted F3-F10 of
// the terminals that send them without a modifier parameter.
bool key_of_number(int n, PcKey& key, bool& shifted) {
  shifted = false;
  switch (n) {
    case 1:
    case 7:
      key = PcKey::home;
      return true;
    case 2:
      key = PcKey::insert;
      return true;
    case 3:
      key = PcKey::del;
      return true;
    case 4:
    case 8:
      key = PcKey::end;
      return true;
    case 5:
      key = PcKey::pgup;
      return true;
    case 6:
      key = PcKey::pgdn;
      return true;
    case 11:
      key = PcKey::f1;
      return true;
    case 12:
      key = PcKey::f2;
      return true;
    case 13:
      key = PcKey::f3;
      return true;
    case 14:
      key = PcKey::f4;
      return true;
    case 15:
      key = PcKey::f5;
      return true;
    case 17:
      key = PcKey::f6;
      return true;
    case 18:
      key = PcKey::f7;
      return true;
    case 19:
      key = PcKey::f8;
      return true;
    case 20:
      key = PcKey::f9;
      return true;
    case 21:
      key = PcKey::f10;
      return true;
    case 23:
      key = PcKey::f11;
      return true;
    case 24:
      key = PcKey::f12;
      return true;
    default:
      break;
  }
  static constexpr struct {
    int n;
    PcKey key;
  } kShifted[] = {{25, PcKey::f3}, {26, PcKey::f4}, {28, PcKey::f5}, {29, PcKey::f6},
                  {31, PcKey::f7}, {32, PcKey::f8}, {33, PcKey::f9}, {34, PcKey::f10}};
  for (auto& s : kShifted)
    if (s.n == n) {
      key = s.key;
      shifted = true;
      return true;
    }
  return false;
}

// A mouse report from its button byte (wheel 64, motion 32, modifiers 4-16
// dropped), 1-based position and whether it ends a press.
void put_mouse(DecodedInput& out, int cb, int x, int y, bool release) {
  MouseReport r;
  r.col = x > 0 ? x - 1 : 0;
  r.row = y > 0 ? y - 1 : 0;
  int low = cb & 3;
  if (cb & 64) {
    if (low == 0)
      r.action = MouseReport::Action::wheel_up;
    else if (low == 1)
      r.action = MouseReport::Action::wheel_down;
    else
      return;  // sideways wheel
  } else if (cb & 32) {
    r.action = MouseReport::Action::motion;
    r.button = low == 3 ? -1 : low;
  } else if (release || low == 3) {
    r.action = MouseReport::Action::release;
    r.button = low == 3 ? -1 : low;
  } else {
    r.action = MouseReport::Action::press;
    r.button = low;
  }
  out.mouse.push_back(r);
}

}  // namespace

// ---- Codes --------------------------------------------------------------------

uint8_t extended_code(PcKey key, Modifiers mods) {
  const KeyCodes& c = kKeyCodes[static_cast<int>(key)];
  if (mods.alt) return c.alt;
  if (mods.ctrl) return c.ctrl;
  if (mods.shift) return c.shift;
  return c.plain;
}

uint8_t alt_code(char c) {
  if (c >= 'a' && c <= 'z') return kAltLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kAltLetters[c - 'A'];
  if (c >= '0' && c <= '9') return kAltDigits[c - '0'];
  return 0;
}

// ---- The decoder ------------------------------------------------------------------

void KeyDecoder::add_sequence(const std::string& sequence, std::vector<uint8_t> pc_bytes) {
  if (sequence.size() < 2 || sequence[0] != kEsc) return;  // single bytes decode as themselves
  for (auto& e : extra_)
    if (e.first == sequence) return;  // the first description of a sequence counts
  extra_.emplace_back(sequence, std::move(pc_bytes));
  std::stable_sort(extra_.begin(), extra_.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void KeyDecoder::feed(const uint8_t* bytes, size_t count, DecodedInput& out) {
  held_.append(reinterpret_cast<const char*>(bytes), count);
  drain(false, out);
}

void KeyDecoder::time_out(DecodedInput& out) { drain(true, out); }

// Decodes from the start of held_ as far as it can; `final` takes an
// unfinished sequence as it stands instead of waiting.
void KeyDecoder::drain(bool final, DecodedInput& out) {
  size_t at = 0;
  while (at < held_.size()) {
    size_t used = decode_at(at, final, out);
    if (used == 0) break;  // wait for more
    at += used;
  }
  held_.erase(0, at);
}

// Decodes one key or report at `at`; returns the bytes it took, 0 to wait.
size_t KeyDecoder::decode_at(size_t at, bool final, DecodedInput& out) {
  uint8_t b = static_cast<uint8_t>(held_[at]);
  if (b == kEsc) return decode_escape(at, final, out);
  if (b == 0x7F) {  // the backspace of terminals that send DEL for it
    out.keys.push_back(0x08);
    return 1;
  }
  if (b == 0x00) {  // Ctrl-@: the PC gives 0x00 0x03
    put_extended(out, 0x03);
    return 1;
  }
  if (b < 0x80 || !utf8_) {
    out.keys.push_back(b);
    return 1;
  }
  return decode_text(at, final, out);
}

// A UTF-8 character: its code page 437 byte, or nothing when it has none.
size_t KeyDecoder::decode_text(size_t at, bool final, DecodedInput& out) {
  uint8_t lead = static_cast<uint8_t>(held_[at]);
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4) return 1;  // not a lead byte: dropped
  char32_t glyph = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (at + i >= held_.size()) return final ? i : 0;
    uint8_t c = static_cast<uint8_t>(held_[at + i]);
    if ((c & 0xC0) != 0x80) return i;  // broken: drop what came so far
    glyph = (glyph << 6) | (c & 0x3F);
  }
  int byte = cp437_byte_of(glyph);
  if (byte >= 0) out.keys.push_back(static_cast<uint8_t>(byte));
  return length;
}

size_t KeyDecoder::decode_escape(size_t at, bool final, DecodedInput& out) {
  size_t left = held_.size() - at;
  for (auto& [sequence, bytes] : extra_) {
    if (held_.compare(at, sequence.size(), sequence) == 0) {
      out.keys.insert(out.keys.end(), bytes.begin(), bytes.end());
      return sequence.size();
    }
    if (!final && left < sequence.size() && sequence.compare(0, left, held_, at, left) == 0)
      return 0;  // may become this sequence
  }
  if (left == 1) {
    if (!final) return 0;
    out.keys.push_back(kEsc);
    return 1;
  }
  char c = held_[at + 1];
  if (c == '[') return decode_csi(at, final, out);
  if (c == 'O') return decode_ss3(at, final, out);
  if (uint8_t code = alt_code(c)) {
    put_extended(out, code);
    return 2;
  }
  out.keys.push_back(kEsc);  // ESC, then the next byte on its own
  return 1;
}

// ESC [ parameters intermediates final; also ESC [ M b x y and ESC [ [ A-E.
size_t KeyDecoder::decode_csi(size_t at, bool final, DecodedInput& out) {
  size_t j = at + 2, end = held_.size();
  auto unfinished = [&]() -> size_t {
    if (!final) return 0;
    out.keys.push_back(kEsc);  // taken as ESC followed by plain characters
    return 1;
  };
  if (j >= end) return unfinished();
  if (held_[j] == 'M') {  // mouse, old encoding: three bytes offset by 32
    if (j + 3 >= end) return unfinished();
    int cb = static_cast<uint8_t>(held_[j + 1]) - 32;
    int x = static_cast<uint8_t>(held_[j + 2]) - 32;
    int y = static_cast<uint8_t>(held_[j + 3]) - 32;
    put_mouse(out, cb, x, y, false);
    return j + 4 - at;
  }
  if (held_[j] == '[') {  // the Linux console's F1-F5
    if (j + 1 >= end) return unfinished();
    char f = held_[j + 1];
    if (f >= 'A' && f <= 'E') put_key(out, static_cast<PcKey>(f - 'A'), {});
    return j + 2 - at;
  }
  size_t k = j;
  while (k < end && held_[k] >= 0x30 && held_[k] <= 0x3F) ++k;
  while (k < end && held_[k] >= 0x20 && held_[k] <= 0x2F) ++k;
  if (k - at > kLongestSequence) return k - at;  // runaway: dropped
  if (k >= end) return unfinished();
  char f = held_[k];
  if (f < 0x40 || f > 0x7E) return k - at;  // malformed: dropped up to the stray byte
  std::string params = held_.substr(j, k - j);
  size_t used = k + 1 - at;
  if (!params.empty() && params[0] == '<') {  // mouse, SGR encoding
    if (f == 'M' || f == 'm') {
      std::vector<int> n = numbers_of(params.substr(1));
      if (n.size() >= 3 && n[0] >= 0) put_mouse(out, n[0], n[1], n[2], f == 'm');
    }
    return used;
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';'))
    return used;  // private: none of ours
  std::vector<int> n = numbers_of(params);
  Modifiers mods = modifiers_of(n.size() > 1 ? n[1] : 1);
  PcKey key;
  if (f == '~') {
    bool shifted;
    if (key_of_number(n[0], key, shifted)) {
      mods.shift = mods.shift || shifted;
      put_key(out, key, mods);
    }
  } else if (f == 'Z') {
    put_extended(out, 0x0F);  // Shift-Tab
  } else if (key_of_final(f, key)) {
    put_key(out, key, mods);
  }
  return used;
}

// ESC O [modifier digits] final: cursor keys, F1-F4 and the keypad in
// application mode.
size_t KeyDecoder::decode_ss3(size_t at, bool final, DecodedInput& out) {
  size_t j = at + 2, end = held_.size();
  while (j < end && held_[j] >= '0' && held_[j] <= '9' && j - at < kLongestSequence) ++j;
  if (j >= end) {
    if (!final) return 0;
    out.keys.push_back(kEsc);
    return 1;
  }
  char f = held_[j];
  std::vector<int> n = numbers_of(held_.substr(at + 2, j - at - 2));
  PcKey key;
  if (key_of_final(f, key)) {
    put_key(out, key, modifiers_of(n[0]));
  } else if (f == 'M') {
    out.keys.push_back(0x0D);  // keypad Enter
  } else if (f >= 'j' && f <= 'y') {
    out.keys.push_back(static_cast<uint8_t>("*+,-./0123456789"[f - 'j']));
  } else if (f == 'X') {
    out.keys.push_back('=');
  }
  return j + 1 - at;
}

}  // namespace frontend
