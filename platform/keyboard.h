// The PC keyboard as DOS hands it to a program: an ordinary key as its
// character, an extended key as 0x00 followed by the key's code. The one
// table of those codes for the viewer, the PC model's key names and the
// terminal front-end. Freestanding: the viewer core includes it as well.
#pragma once
#include <stdint.h>

// ---- Characters --------------------------------------------------------------

enum : uint8_t {
  kKeyBackspace = 0x08,
  kKeyTab = 0x09,
  kKeyEnter = 0x0D,
  kKeyEsc = 0x1B,
  kKeySpace = 0x20,
};

// ---- Alt with a letter or a digit ------------------------------------------

// The codes of Alt-A to Alt-Z (the letters' scan codes) and of Alt-0 to Alt-9.
inline constexpr uint8_t kAltLetterCodes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
inline constexpr uint8_t kAltDigitCodes[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B,
                                               0x7C, 0x7D, 0x7E, 0x7F, 0x80};

// ---- The keys that carry modifiers -----------------------------------------

enum class PcKey : uint8_t {
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  home,
  up,
  pgup,
  left,
  right,
  end,
  down,
  pgdn,
  insert,
  del
};

// The code behind the 0x00 with each modifier held.
struct PcKeyCodes {
  uint8_t plain, shift, ctrl, alt;
};

// In PcKey order. Shift leaves the code of a cursor or editing key as it is.
inline constexpr PcKeyCodes kPcKeyCodes[] = {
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
static_assert(sizeof(kPcKeyCodes) / sizeof(kPcKeyCodes[0]) == int(PcKey::del) + 1,
              "a row for every PcKey");

constexpr uint8_t plain_code(PcKey key) { return kPcKeyCodes[int(key)].plain; }

// ---- Extended keys by name ---------------------------------------------------

enum : uint8_t {
  kKeyCtrlAt = 0x03,  // Ctrl-@, the one extended key the terminal's NUL stands for
  kKeyShiftTab = 0x0F,
  kKeyAltF = kAltLetterCodes['F' - 'A'],
  kKeyAltH = kAltLetterCodes['H' - 'A'],
  kKeyF1 = plain_code(PcKey::f1),
  kKeyF2 = plain_code(PcKey::f2),
  kKeyF3 = plain_code(PcKey::f3),
  kKeyF4 = plain_code(PcKey::f4),
  kKeyF5 = plain_code(PcKey::f5),
  kKeyF6 = plain_code(PcKey::f6),
  kKeyF7 = plain_code(PcKey::f7),
  kKeyF8 = plain_code(PcKey::f8),
  kKeyF9 = plain_code(PcKey::f9),
  kKeyF10 = plain_code(PcKey::f10),
  kKeyShiftF6 = kPcKeyCodes[int(PcKey::f6)].shift,
  kKeyHome = plain_code(PcKey::home),
  kKeyUp = plain_code(PcKey::up),
  kKeyPgUp = plain_code(PcKey::pgup),
  kKeyLeft = plain_code(PcKey::left),
  kKeyRight = plain_code(PcKey::right),
  kKeyEnd = plain_code(PcKey::end),
  kKeyDown = plain_code(PcKey::down),
  kKeyPgDn = plain_code(PcKey::pgdn),
  kKeyInsert = plain_code(PcKey::insert),
  kKeyDelete = plain_code(PcKey::del),
};
