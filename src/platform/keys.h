#pragma once
// Keys are 16-bit codes: scan code x 256 + character.

#include <cstdint>
#include <string_view>

namespace talverne {

using Key = std::uint16_t;

namespace keys {
inline constexpr Key F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00;
inline constexpr Key F6 = 0x4000, F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400;
inline constexpr Key Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00;
inline constexpr Key Home = 0x4700, End = 0x4F00, PgUp = 0x4900, PgDn = 0x5100;
inline constexpr Key Ins = 0x5200, Del = 0x5300;
inline constexpr Key Enter = 0x1C0D, Esc = 0x011B, Backspace = 0x0E08, Tab = 0x0F09;
inline constexpr Key CtrlY = 0x1519;
// Not a key of the keyboard: a mouse click, whose place the terminal tells (LastClick).
inline constexpr Key Mouse = 0xFF00;
}  // namespace keys

inline constexpr std::uint8_t KeyChar(Key k) { return static_cast<std::uint8_t>(k & 0xFF); }
inline constexpr std::uint8_t KeyScan(Key k) { return static_cast<std::uint8_t>(k >> 8); }

// The key code of a printable character typed on its own (scan code of a PC keyboard).
Key KeyForChar(char c);
// Alt+letter: that letter's scan code with character 0. Returns 0 for a non-letter.
Key AltKeyForLetter(char letter);
// The letter of an Alt+letter key, or 0.
char LetterOfAltKey(Key k);

// The key of a terminal escape sequence given without its leading Esc ("[1~", "OH", "[[A"),
// for the sequences of the common terminals that the terminal description may not list
// (tmux sends "[1~" for Home under any TERM); 0 for one it does not know.
Key KeyOfEscapeSequence(std::string_view sequence);

}  // namespace talverne
