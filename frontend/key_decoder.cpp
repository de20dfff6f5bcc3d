// Terminal input as the PC keyboard gives it.
#include "key_decoder.h"

#include <algorithm>

#include "cp437.h"

namespace frontend {

namespace {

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

// A key looked up by what the terminal sends for it.
template <typename Code>
struct KeyBy {
  Code code;
  PcKey key;
  bool shifted = false;  // the terminal sends the shifted key without a modifier
};

// Keys by the final byte of CSI 1;m X or SS3 X.
constexpr KeyBy<char> kKeysByFinal[] = {
    {'A', PcKey::up},   {'B', PcKey::down}, {'C', PcKey::right}, {'D', PcKey::left},
    {'H', PcKey::home}, {'F', PcKey::end},  {'P', PcKey::f1},    {'Q', PcKey::f2},
    {'R', PcKey::f3},   {'S', PcKey::f4},
};

// Keys by the number of CSI n ~. Numbers 25-34 are the shifted F3-F10 of
// the terminals that send them without a modifier parameter.
constexpr KeyBy<int> kKeysByNumber[] = {
    {1, PcKey::home},      {2, PcKey::insert},    {3, PcKey::del},       {4, PcKey::end},
    {5, PcKey::pgup},      {6, PcKey::pgdn},      {7, PcKey::home},      {8, PcKey::end},
    {11, PcKey::f1},       {12, PcKey::f2},       {13, PcKey::f3},       {14, PcKey::f4},
    {15, PcKey::f5},       {17, PcKey::f6},       {18, PcKey::f7},       {19, PcKey::f8},
    {20, PcKey::f9},       {21, PcKey::f10},      {23, PcKey::f11},      {24, PcKey::f12},
    {25, PcKey::f3, true}, {26, PcKey::f4, true}, {28, PcKey::f5, true}, {29, PcKey::f6, true},
    {31, PcKey::f7, true}, {32, PcKey::f8, true}, {33, PcKey::f9, true}, {34, PcKey::f10, true},
};

// The row of `table` for `code`, or nullptr.
template <typename Code, size_t N>
const KeyBy<Code>* key_by(const KeyBy<Code> (&table)[N], Code code) {
  for (const KeyBy<Code>& k : table)
    if (k.code == code) return &k;
  return nullptr;
}

// The key whose sequence ends in the final byte f; false for none.
bool key_of_final(char f, PcKey& key) {
  const KeyBy<char>* k = key_by(kKeysByFinal, f);
  if (k) key = k->key;
  return k;
}

// The key of CSI n ~ and whether the number alone says Shift; false for none.
bool key_of_number(int n, PcKey& key, bool& shifted) {
  const KeyBy<int>* k = key_by(kKeysByNumber, n);
  shifted = k && k->shifted;
  if (k) key = k->key;
  return k;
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
  const PcKeyCodes& c = kPcKeyCodes[static_cast<int>(key)];
  if (mods.alt) return c.alt;
  if (mods.ctrl) return c.ctrl;
  if (mods.shift) return c.shift;
  return c.plain;
}

uint8_t alt_code(char c) {
  if (c >= 'a' && c <= 'z') return kAltLetterCodes[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kAltLetterCodes[c - 'A'];
  if (c >= '0' && c <= '9') return kAltDigitCodes[c - '0'];
  return 0;
}

// ---- The decoder ------------------------------------------------------------------

void KeyDecoder::add_sequence(const std::string& sequence, std::vector<uint8_t> pc_bytes) {
  if (sequence.size() < 2 || sequence[0] != kKeyEsc) return;  // single bytes decode as themselves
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
  if (b == kKeyEsc) return decode_escape(at, final, out);
  if (b == 0x7F) {  // the backspace of terminals that send DEL for it
    out.keys.push_back(kKeyBackspace);
    return 1;
  }
  if (b == 0x00) {  // Ctrl-@: the PC gives 0x00 0x03
    put_extended(out, kKeyCtrlAt);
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
    out.keys.push_back(kKeyEsc);
    return 1;
  }
  char c = held_[at + 1];
  if (c == '[') return decode_csi(at, final, out);
  if (c == 'O') return decode_ss3(at, final, out);
  if (uint8_t code = alt_code(c)) {
    put_extended(out, code);
    return 2;
  }
  out.keys.push_back(kKeyEsc);  // ESC, then the next byte on its own
  return 1;
}

// ESC [ parameters intermediates final; also ESC [ M b x y and ESC [ [ A-E.
size_t KeyDecoder::decode_csi(size_t at, bool final, DecodedInput& out) {
  size_t j = at + 2, end = held_.size();
  auto unfinished = [&]() -> size_t {
    if (!final) return 0;
    out.keys.push_back(kKeyEsc);  // taken as ESC followed by plain characters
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
    put_extended(out, kKeyShiftTab);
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
    out.keys.push_back(kKeyEsc);
    return 1;
  }
  char f = held_[j];
  std::vector<int> n = numbers_of(held_.substr(at + 2, j - at - 2));
  PcKey key;
  if (key_of_final(f, key)) {
    put_key(out, key, modifiers_of(n[0]));
  } else if (f == 'M') {
    out.keys.push_back(kKeyEnter);  // keypad Enter
  } else if (f >= 'j' && f <= 'y') {
    out.keys.push_back(static_cast<uint8_t>("*+,-./0123456789"[f - 'j']));
  } else if (f == 'X') {
    out.keys.push_back('=');
  }
  return j + 1 - at;
}

}  // namespace frontend
