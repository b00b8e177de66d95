/*
 * Checks how characters, Alt letters and terminal escape sequences become key codes, and how
 * screen bytes become Unicode text. The key tests pass literal inputs to conversion functions and
 * need no terminal. The last test fills cells of a ScreenBuffer and reads whole rows back, so it
 * covers row conversion as well as single codes.
 */
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/memory_terminal.h"
#include "platform/screen.h"

namespace talverne {
namespace {

// The high byte is the key's scan code and the low byte the character: 'a' (0x1E61) and 'A'
// (0x1E41) share 0x1E.
TEST(Keys, PcScanCodes) {
  struct Case {
    char ch;
    Key key;
  };
  const Case kCases[] = {
      {'a', 0x1E61}, {'A', 0x1E41}, {'y', 0x1579}, {'1', 0x0231}, {'0', 0x0B30}, {'.', 0x342E},
      {' ', 0x3920}, {'\r', keys::Enter}, {'\x1b', keys::Esc}, {'\b', keys::Backspace},
      {'\t', keys::Tab}, {'\x19', keys::CtrlY}, {'*', 0x092A}, {'?', 0x353F},
  };
  for (const Case& c : kCases) EXPECT_EQ(KeyForChar(c.ch), c.key) << int(c.ch);
}

// An Alt key has a scan code but a zero character byte, so the letter's case is lost and the way
// back gives capitals.
TEST(Keys, AltLetters) {
  EXPECT_EQ(AltKeyForLetter('f'), 0x2100);
  EXPECT_EQ(AltKeyForLetter('F'), 0x2100);
  EXPECT_EQ(AltKeyForLetter('1'), 0);
  EXPECT_EQ(LetterOfAltKey(0x2100), 'F');
  EXPECT_EQ(LetterOfAltKey(KeyForChar('f')), 0);  // a plain letter is no Alt key
  EXPECT_EQ(LetterOfAltKey(keys::F1), 0);
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(LetterOfAltKey(AltKeyForLetter(c)), c);
}

// Sequences that reach the program undecoded when the terminal description does not list
// them: tmux sends "[1~" and "[4~" for Home and End under TERM=xterm-256color.
TEST(Keys, EscapeSequencesOfCommonTerminals) {
  struct Case {
    // Written without the leading ESC byte. A modifier, such as the 5 in "[1;5H", does not change
    // the key.
    const char* sequence;
    Key key;
  };
  const Case kCases[] = {
      {"[1~", keys::Home}, {"[4~", keys::End},   {"[7~", keys::Home},  {"[8~", keys::End},
      {"OH", keys::Home},  {"OF", keys::End},    {"[H", keys::Home},   {"[F", keys::End},
      {"[1;5H", keys::Home}, {"[2~", keys::Ins}, {"[3~", keys::Del},   {"[3;2~", keys::Del},
      {"[5~", keys::PgUp}, {"[6~", keys::PgDn},  {"OA", keys::Up},     {"[B", keys::Down},
      {"OC", keys::Right}, {"[1;3D", keys::Left}, {"OP", keys::F1},    {"OS", keys::F4},
      {"[1;2Q", keys::F2}, {"[11~", keys::F1},   {"[15~", keys::F5},   {"[17~", keys::F6},
      {"[21~", keys::F10}, {"[[A", keys::F1},    {"[[E", keys::F5},    {"OM", keys::Enter},
      // Not keys of this program: swallowed.
      {"[23~", 0}, {"[200~", 0}, {"[", 0}, {"[?1;2c", 0}, {"[M", 0}, {"O", 0}, {"Ox", 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(KeyOfEscapeSequence(c.sequence), c.key) << c.sequence;
}

TEST(Cp437, UpperHalfAndControlGlyphs) {
  // The upper half as a reference codec gives it.
  const std::string kUpper =
      "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌"
      "█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
  ScreenBuffer s;
  // The 128 codes need two rows: 80 up to 0xCF, then 48 from 0xD0.
  for (int i = 0; i < 80; ++i) s.At(1, i + 1).ch = static_cast<std::uint8_t>(0x80 + i);
  for (int i = 0; i < 48; ++i) s.At(2, i + 1).ch = static_cast<std::uint8_t>(0xD0 + i);
  // Row 2 has 80 - 48 = 32 untouched cells, which read as blanks.
  EXPECT_EQ(ScreenRowText(s, 1) + ScreenRowText(s, 2), kUpper + std::string(32, ' '));
  EXPECT_EQ(Cp437ToUnicode(16), U'►');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'⌂');
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

}  // namespace
}  // namespace talverne
