// Terminal input as the PC keyboard gives it.
//
// The bytes that a terminal sends for its keys and mouse reports become the
// bytes that DOS hands a program for the same keys: a character as itself, an
// extended key as 0x00 followed by its code (F1 0x3B, PgDn 0x51, Alt-F 0x21,
// Shift-F6 0x59 ...), and mouse reports as button and position events.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../platform/keyboard.h"

namespace frontend {

// One mouse report of the terminal (SGR or the older byte encoding).
struct MouseReport {
  enum class Action { press, release, motion, wheel_up, wheel_down };
  Action action = Action::motion;
  int button = -1;  // 0 left, 1 middle, 2 right; -1 none or not told (an old-style release)
  int row = 0;      // 0-based cell of the pointer
  int col = 0;
  bool operator==(const MouseReport&) const = default;
};

// What a stretch of terminal input amounts to.
struct DecodedInput {
  std::vector<uint8_t> keys;       // PC keyboard bytes, in order
  std::vector<MouseReport> mouse;  // mouse reports, in order
  bool empty() const { return keys.empty() && mouse.empty(); }
};

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};
// The PC code of an extended key for the keys that carry modifiers.
uint8_t extended_code(PcKey key, Modifiers mods);

// The Alt scan code of a letter or digit (either case), or 0 for any other character.
uint8_t alt_code(char c);

// Decodes a byte stream from the terminal. An ESC that may begin a longer
// sequence is held until more bytes come or the caller's wait runs out
// (time_out), so ESC alone is the ESC key and ESC + letter is Alt + letter.
class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Adds a terminal-specific sequence (from the terminal's description) for
  // a PC key; it is matched before the built-in forms.
  void add_sequence(const std::string& sequence, std::vector<uint8_t> pc_bytes);

  // Decodes what it can of the bytes held and these; the rest stays held.
  void feed(const uint8_t* bytes, size_t count, DecodedInput& out);
  void feed(const std::string& bytes, DecodedInput& out) {
    feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  }

  // True while bytes are held that may be the start of a longer sequence.
  bool waiting() const { return !held_.empty(); }

  // No more bytes came in time: what is held is taken as it stands.
  void time_out(DecodedInput& out);

 private:
  size_t decode_at(size_t at, bool final, DecodedInput& out);
  size_t decode_escape(size_t at, bool final, DecodedInput& out);
  size_t decode_csi(size_t at, bool final, DecodedInput& out);
  size_t decode_ss3(size_t at, bool final, DecodedInput& out);
  size_t decode_text(size_t at, bool final, DecodedInput& out);
  void drain(bool final, DecodedInput& out);

  bool utf8_;         // typed characters arrive as UTF-8
  std::string held_;  // bytes not decoded yet
  std::vector<std::pair<std::string, std::vector<uint8_t>>> extra_;  // longest first
};

}  // namespace frontend
