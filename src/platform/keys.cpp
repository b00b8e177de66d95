/*
 * Converts characters, Alt+letter combinations and terminal escape sequences into 16-bit key
 * codes, and Alt codes back into letters. The character functions share two scan code tables, one
 * indexed by letter and one searched linearly, and pack their result through one helper. Escape
 * sequences map straight to the named key constants. Nothing here keeps state between calls.
 */
#include "platform/keys.h"

#include <cctype>

namespace talverne {
namespace {

// Scan codes of the letters of a PC keyboard (US layout), a..z.
constexpr std::uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

struct CharScan {
  char ch;
  std::uint8_t scan;
};
// Digits and punctuation, shifted and unshifted share their key's scan code.
constexpr CharScan kOtherScan[] = {
    {'1', 0x02}, {'!', 0x02}, {'2', 0x03}, {'@', 0x03}, {'3', 0x04}, {'#', 0x04}, {'4', 0x05},
    {'$', 0x05}, {'5', 0x06}, {'%', 0x06}, {'6', 0x07}, {'^', 0x07}, {'7', 0x08}, {'&', 0x08},
    {'8', 0x09}, {'*', 0x09}, {'9', 0x0A}, {'(', 0x0A}, {'0', 0x0B}, {')', 0x0B}, {'-', 0x0C},
    {'_', 0x0C}, {'=', 0x0D}, {'+', 0x0D}, {'[', 0x1A}, {'{', 0x1A}, {']', 0x1B}, {'}', 0x1B},
    {';', 0x27}, {':', 0x27}, {'\'', 0x28}, {'"', 0x28}, {'`', 0x29}, {'~', 0x29}, {'\\', 0x2B},
    {'|', 0x2B}, {',', 0x33}, {'<', 0x33}, {'.', 0x34}, {'>', 0x34}, {'/', 0x35}, {'?', 0x35},
    {' ', 0x39}, {'\r', 0x1C}, {'\t', 0x0F}, {'\b', 0x0E}, {'\x1b', 0x01},
};

// The scan code goes in the high byte and the character in the low one: 0x1E and 'a' (0x61) give
// 0x1E61.
Key Make(std::uint8_t scan, std::uint8_t ch) { return static_cast<Key>((scan << 8) | ch); }

}  // namespace

Key KeyForChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return Make(kLetterScan[std::tolower(u) - 'a'], u);
  // Codes 1 to 26 are Ctrl+A to Ctrl+Z, so 25 takes entry 24 and gives 0x1519, the value of CtrlY.
  // Enter, Tab and Backspace lie in the same range and are left out here so that they get their
  // own scan codes from kOtherScan.
  if (u >= 1 && u <= 26 && c != '\r' && c != '\t' && c != '\b') return Make(kLetterScan[u - 1], u);  // Ctrl+letter
  for (const CharScan& cs : kOtherScan) {
    if (cs.ch == c) return Make(cs.scan, u);
  }
  // A character in neither table keeps its code, with scan code 0.
  return Make(0, u);
}

Key AltKeyForLetter(char letter) {
  const auto u = static_cast<unsigned char>(letter);
  if (!std::isalpha(u)) return 0;
  return Make(kLetterScan[std::tolower(u) - 'a'], 0);
}

char LetterOfAltKey(Key k) {
  // A typed letter has the same scan code as its Alt form, and only the zero character tells them
  // apart. Function and cursor keys also have character 0, but their scan codes are not in the
  // letter table, so they end at the final return.
  if (KeyChar(k) != 0) return 0;
  for (int i = 0; i < 26; ++i) {
    if (kLetterScan[i] == KeyScan(k)) return static_cast<char>('A' + i);
  }
  return 0;
}

Key KeyOfEscapeSequence(std::string_view seq) {
  static constexpr Key kFunction[] = {keys::F1, keys::F2, keys::F3, keys::F4, keys::F5,
                                      keys::F6, keys::F7, keys::F8, keys::F9, keys::F10};
  if (seq.size() < 2) return 0;
  const char final = seq.back();
  // A final letter: cursor keys, Home/End and F1..F4, whatever modifiers come before it.
  if ((seq[0] == 'O' && seq.size() == 2) || (seq[0] == '[' && seq[1] != '[')) {
    switch (final) {
      case 'A': return keys::Up;
      case 'B': return keys::Down;
      case 'C': return keys::Right;
      case 'D': return keys::Left;
      case 'H': return keys::Home;
      case 'F': return keys::End;
      case 'P': case 'Q': case 'R': case 'S': return kFunction[final - 'P'];
      case 'M': return seq[0] == 'O' ? keys::Enter : Key{0};  // keypad Enter
      default: break;
    }
  }
  if (seq[0] != '[') return 0;
  if (seq.size() == 3 && seq[1] == '[' && final >= 'A' && final <= 'E') return kFunction[final - 'A'];  // Linux console
  if (final != '~') return 0;
  // "[n~" or "[n;m~": n names the key, m its modifiers.
  int n = 0;
  // Stops at the first non-digit, so "[3;5~" gives 3 and the modifier is ignored.
  for (std::size_t i = 1; i < seq.size() && seq[i] >= '0' && seq[i] <= '9'; ++i) n = n * 10 + (seq[i] - '0');
  switch (n) {
    case 1: case 7: return keys::Home;
    case 4: case 8: return keys::End;
    case 2: return keys::Ins;
    case 3: return keys::Del;
    case 5: return keys::PgUp;
    case 6: return keys::PgDn;
    case 11: case 12: case 13: case 14: case 15: return kFunction[n - 11];
    // The numbering skips 16, hence an offset one larger than in the row above: 17 gives index 5,
    // which is F6.
    case 17: case 18: case 19: case 20: case 21: return kFunction[n - 12];
    default: return 0;
  }
}

}  // namespace talverne
