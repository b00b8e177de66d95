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

Key Make(std::uint8_t scan, std::uint8_t ch) { return static_cast<Key>((scan << 8) | ch); }

}  // namespace

Key KeyForChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return Make(kLetterScan[std::tolower(u) - 'a'], u);
  if (u >= 1 && u <= 26 && c != '\r' && c != '\t' && c != '\b') return Make(kLetterScan[u - 1], u);  // Ctrl+letter
  for (const CharScan& cs : kOtherScan) {
    if (cs.ch == c) return Make(cs.scan, u);
  }
  return Make(0, u);
}

Key AltKeyForLetter(char letter) {
  const auto u = static_cast<unsigned char>(letter);
  if (!std::isalpha(u)) return 0;
  return Make(kLetterScan[std::tolower(u) - 'a'], 0);
}

char LetterOfAltKey(Key k) {
  if (KeyChar(k) != 0) return 0;
  for (int i = 0; i < 26; ++i) {
    if (kLetterScan[i] == KeyScan(k)) return static_cast<char>('A' + i);
  }
  return 0;
}

}  // namespace talverne
