#include "platform/ncurses_terminal.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"

#include <chafa.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
// Functions, not macros: curses' erase() and clear() would otherwise meet std members.
#define NCURSES_NOMACROS
#include <ncursesw/curses.h>

namespace talverne {

namespace {

// PC colour index -> curses colour (the PC order is blue, green, cyan, red; curses has
// red, green, yellow, blue).
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColorScheme { Full16, Eight, Mono };

NcursesTerminal::Impl* gActive = nullptr;  // the terminal to give back at exit or on a signal

void WriteAll(std::string_view text) {
  const char* data = text.data();
  std::size_t size = text.size();
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The code page 437 byte of a typed Unicode character, or -1.
int Cp437OfUnicode(wint_t u) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (Cp437ToUnicode(static_cast<std::uint8_t>(b)) == static_cast<char32_t>(u)) return b;
  }
  return -1;
}

}  // namespace

struct NcursesTerminal::Impl {
  bool active = false;
  ColorScheme colors = ColorScheme::Mono;

  // What is shown: the text screen, or the graphics screen.
  ScreenBuffer screen;
  CursorState cursor;
  bool haveText = false;
  const GraphicsDevice* graphics = nullptr;
  bool graphicsOnScreen = false;  // the terminal shows a rendered graphics screen
  std::uint64_t graphicsRevision = 0;
  int graphicsCols = 0, graphicsLines = 0;

  struct Event {
    Key key;
    MouseClick click;  // of keys::Mouse
  };
  std::deque<Event> pending;
  MouseClick readClick{};  // of the keys::Mouse ReadOne returned last
  MouseClick lastClick{};  // of the keys::Mouse ReadKey returned last

  ChafaTermInfo* termInfo = nullptr;
  ChafaPixelMode pixelMode = CHAFA_PIXEL_MODE_SYMBOLS;
  ChafaCanvasMode canvasMode = CHAFA_CANVAS_MODE_INDEXED_16;

  void Start();
  void Stop();
  bool TooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }
  void ShowTooSmall();
  void DrawText();
  void DrawGraphics();
  void Redraw();
  void WaitWhileTooSmall();
  void LeaveGraphics();
  bool ReadOne(bool wait, Key& key);
  bool ReadClick(Key& key);
  attr_t AttrOf(std::uint8_t a, short& pair) const;
  void DetectGraphics();
};

namespace {

void RestoreAtExit() {
  if (gActive) gActive->Stop();
}

// Set when the program goes on after a stop (Ctrl-Z, then fg): curses repaints only what it
// drew, so a graphics screen must be drawn again.
volatile std::sig_atomic_t gResumed = 0;

void NoteResume(int) { gResumed = 1; }

void RestoreOnSignal(int sig) {
  if (gActive) gActive->Stop();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void NcursesTerminal::Impl::Start() {
  std::setlocale(LC_ALL, "");
  if (!Utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");  // box drawing needs UTF-8 output
  SCREEN* terminal = nullptr;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) terminal = newterm(nullptr, stdout, stdin);
  // A terminal without cursor addressing (TERM=dumb) would only show a jumble of frames.
  const char* move = terminal != nullptr ? tigetstr("cup") : nullptr;
  if (terminal == nullptr || move == nullptr || move == reinterpret_cast<char*>(-1)) {
    if (terminal != nullptr) {
      endwin();
      delscreen(terminal);
    }
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "TALVERNE needs a terminal it can use (TERM=%s).\n", term ? term : "");
    std::exit(1);
  }
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);  // Esc on its own is recognised at once
  // Clicks, where the terminal reports them; one that does not simply never sends any.
  mousemask(BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON3_CLICKED, nullptr);
  // No flow control: Ctrl-S and Ctrl-Q reach the program.
  termios t{};
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= static_cast<tcflag_t>(~IXON);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
    def_prog_mode();
  }
  if (has_colors()) {
    start_color();
    if (COLORS >= 16 && COLOR_PAIRS >= 256) {
      colors = ColorScheme::Full16;
      for (int bg = 0; bg < 16; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
          const int pair = bg * 16 + fg;
          if (pair == 0) continue;  // pair 0 is the terminal's own
          init_pair(static_cast<short>(pair), static_cast<short>(kCursesColor[fg & 7] + (fg & 8)),
                    static_cast<short>(kCursesColor[bg & 7] + (bg & 8)));
        }
      }
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      colors = ColorScheme::Eight;
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 8; ++fg) {
          const int pair = bg * 8 + fg;
          if (pair != 0) init_pair(static_cast<short>(pair), kCursesColor[fg], kCursesColor[bg]);
        }
      }
    }
  }
  active = true;
  gActive = this;
  DetectGraphics();
}

void NcursesTerminal::Impl::DetectGraphics() {
  gchar** envp = g_get_environ();
  termInfo = chafa_term_db_detect(chafa_term_db_get_default(), envp);
  g_strfreev(envp);
  if (chafa_term_info_have_seq(termInfo, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    pixelMode = CHAFA_PIXEL_MODE_KITTY;
  } else if (chafa_term_info_have_seq(termInfo, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
    pixelMode = CHAFA_PIXEL_MODE_ITERM2;
  } else if (chafa_term_info_have_seq(termInfo, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    pixelMode = CHAFA_PIXEL_MODE_SIXELS;
  } else {
    pixelMode = CHAFA_PIXEL_MODE_SYMBOLS;
  }
  if (chafa_term_info_have_seq(termInfo, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
    canvasMode = CHAFA_CANVAS_MODE_TRUECOLOR;
  } else if (COLORS >= 256 && chafa_term_info_have_seq(termInfo, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)) {
    canvasMode = CHAFA_CANVAS_MODE_INDEXED_256;
  } else {
    canvasMode = CHAFA_CANVAS_MODE_INDEXED_16;
  }
}

void NcursesTerminal::Impl::Stop() {
  if (!active) return;
  active = false;
  if (graphicsOnScreen && pixelMode == CHAFA_PIXEL_MODE_KITTY) WriteAll("\x1b_Ga=d\x1b\\");
  endwin();
  if (termInfo) {
    chafa_term_info_unref(termInfo);
    termInfo = nullptr;
  }
  if (gActive == this) gActive = nullptr;
}

attr_t NcursesTerminal::Impl::AttrOf(std::uint8_t a, short& pair) const {
  const int fg = a & 0x0F;
  const int bg = (a >> 4) & 0x07;
  attr_t extra = (a & 0x80) ? A_BLINK : A_NORMAL;
  switch (colors) {
    case ColorScheme::Full16:
      pair = static_cast<short>(bg * 16 + fg);
      return extra;
    case ColorScheme::Eight:
      pair = static_cast<short>(bg * 8 + (fg & 7));
      return extra | ((fg & 8) ? A_BOLD : A_NORMAL);
    case ColorScheme::Mono:
      break;
  }
  pair = 0;
  return extra | (bg != 0 ? A_REVERSE : A_NORMAL) | ((fg & 8) ? A_BOLD : A_NORMAL);
}

void NcursesTerminal::Impl::ShowTooSmall() {
  erase();
  const std::string lines[] = {
      "TALVERNE needs a terminal of at least 80 x 25.",
      "This one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
      "Please make it larger.",
  };
  for (int i = 0; i < 3 && i < LINES; ++i) mvaddnstr(i, 0, lines[i].c_str(), COLS);
  curs_set(0);
  refresh();
}

void NcursesTerminal::Impl::DrawText() {
  if (TooSmall()) {
    ShowTooSmall();
    return;
  }
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell& cell = screen.At(r, c);
      wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
      short pair = 0;
      const attr_t attrs = AttrOf(cell.attr, pair);
      cchar_t cc;
      setcchar(&cc, text, attrs, pair, nullptr);
      mvadd_wch(r - 1, c - 1, &cc);
    }
  }
  if (cursor.visible && ScreenBuffer::Inside(cursor.row, cursor.col)) {
    move(cursor.row - 1, cursor.col - 1);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

void NcursesTerminal::Impl::LeaveGraphics() {
  if (!graphicsOnScreen) return;
  graphicsOnScreen = false;
  if (pixelMode == CHAFA_PIXEL_MODE_KITTY) WriteAll("\x1b_Ga=d\x1b\\");
  // What chafa drew is unknown to curses: blank the terminal and repaint everything.
  WriteAll("\x1b[0m\x1b[H\x1b[2J");
  clearok(curscr, TRUE);
}

void NcursesTerminal::Impl::DrawGraphics() {
  // Clear through curses first, so it knows the screen is blank, then draw beside it.
  erase();
  curs_set(0);
  refresh();
  if (LINES < 1 || COLS < 1) return;

  int cellW = 8, cellH = 16;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 &&
      ws.ws_ypixel > 0) {
    cellW = std::max(1, ws.ws_xpixel / ws.ws_col);
    cellH = std::max(1, ws.ws_ypixel / ws.ws_row);
  }
  // An image reaching the last row leaves the terminal's cursor below it, which scrolls a
  // sixel, kitty or iTerm2 picture up by a row: those keep the last row free.
  gint width = COLS, height = pixelMode == CHAFA_PIXEL_MODE_SYMBOLS ? LINES : std::max(1, LINES - 1);
  chafa_calc_canvas_geometry(kGraphicsWidth, kGraphicsHeight, &width, &height,
                             static_cast<gfloat>(cellW) / static_cast<gfloat>(cellH), TRUE, FALSE);

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight * 4);
  const auto& pixels = graphics->Pixels();
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t rgb = graphics->DisplayRgb(pixels[i]);  // 0 shows the background colour
    rgba[4 * i + 0] = static_cast<std::uint8_t>(rgb >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(rgb >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(rgb);
    rgba[4 * i + 3] = 0xFF;
  }

  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE |
                                                                     CHAFA_SYMBOL_TAG_BORDER));
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_canvas_mode(config, canvasMode);
  chafa_canvas_config_set_pixel_mode(config, pixelMode);
  chafa_canvas_config_set_geometry(config, width, height);
  chafa_canvas_config_set_cell_geometry(config, cellW, cellH);
  chafa_canvas_config_set_symbol_map(config, symbols);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), kGraphicsWidth,
                               kGraphicsHeight, kGraphicsWidth * 4);
  GString* out = chafa_canvas_print(canvas, termInfo);

  std::string text;
  if (pixelMode == CHAFA_PIXEL_MODE_SYMBOLS) {
    // Each row placed by its own cursor move: the tty may not map line feeds.
    std::string_view all(out->str, out->len);
    int row = 1;
    while (!all.empty() && row <= LINES) {
      const std::size_t nl = all.find('\n');
      text += "\x1b[" + std::to_string(row++) + ";1H";
      text += all.substr(0, nl);
      if (nl == std::string_view::npos) break;
      all.remove_prefix(nl + 1);
    }
    text += "\x1b[0m";
  } else {
    text = "\x1b[1;1H";
    text.append(out->str, out->len);
  }
  WriteAll(text);

  g_string_free(out, TRUE);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  chafa_symbol_map_unref(symbols);
  graphicsOnScreen = true;
  graphicsRevision = graphics->Revision();
  graphicsCols = COLS;
  graphicsLines = LINES;
}

void NcursesTerminal::Impl::Redraw() {
  if (graphics) {
    DrawGraphics();
  } else if (haveText) {
    clearok(curscr, TRUE);
    DrawText();
  } else if (TooSmall()) {
    ShowTooSmall();
  }
}

// While the text screen does not fit, the program stands still: no key reaches it and no
// wait runs down (the title would otherwise be gone before the user saw it).
void NcursesTerminal::Impl::WaitWhileTooSmall() {
  if (!active || graphics || !TooSmall()) return;
  ShowTooSmall();
  while (!graphics && TooSmall()) {
    Key ignored = 0;
    pending.clear();
    ReadOne(true, ignored);
  }
}

bool NcursesTerminal::Impl::ReadOne(bool wait, Key& key) {
  // A waiting read looks up now and then: curses retries a read that a signal interrupted,
  // so only a timeout lets it notice a resume.
  wtimeout(stdscr, wait ? 250 : 0);
  wint_t ch = 0;
  const int r = get_wch(&ch);
  if (gResumed) {
    gResumed = 0;
    Redraw();
  }
  if (r == ERR) return false;
  if (r == KEY_CODE_YES) {
    switch (ch) {
      case KEY_RESIZE: Redraw(); return false;
      case KEY_MOUSE: return ReadClick(key);
      case KEY_UP: key = keys::Up; return true;
      case KEY_DOWN: key = keys::Down; return true;
      case KEY_LEFT: key = keys::Left; return true;
      case KEY_RIGHT: key = keys::Right; return true;
      case KEY_HOME: case KEY_A1: key = keys::Home; return true;
      case KEY_END: case KEY_C1: key = keys::End; return true;
      case KEY_PPAGE: case KEY_A3: key = keys::PgUp; return true;
      case KEY_NPAGE: case KEY_C3: key = keys::PgDn; return true;
      case KEY_IC: key = keys::Ins; return true;
      case KEY_DC: key = keys::Del; return true;
      case KEY_BACKSPACE: key = keys::Backspace; return true;
      case KEY_ENTER: key = keys::Enter; return true;
      default:
        if (ch >= static_cast<wint_t>(KEY_F(1)) && ch <= static_cast<wint_t>(KEY_F(10))) {
          key = static_cast<Key>(keys::F1 + 0x100 * (ch - KEY_F(1)));
          return true;
        }
        return false;
    }
  }
  switch (ch) {
    case '\r': case '\n': key = keys::Enter; return true;
    case '\t': key = keys::Tab; return true;
    case 127: case '\b': key = keys::Backspace; return true;
    case 27: {
      // Esc followed at once by a letter is Alt+letter.
      wtimeout(stdscr, 0);
      wint_t next = 0;
      const int r2 = get_wch(&next);
      if (r2 == OK && (next == '[' || next == 'O')) {
        // A key sequence curses does not know (the terminal description and the terminal
        // disagree): read it whole, take the keys common terminals send, swallow the rest
        // rather than read it as Esc.
        std::string sequence(1, static_cast<char>(next));
        wtimeout(stdscr, 25);  // the rest may arrive a moment later
        for (;;) {
          wint_t part = 0;
          if (sequence.size() >= 16 || get_wch(&part) != OK) break;
          sequence += part < 128 ? static_cast<char>(part) : '?';
          if (sequence == "[[") continue;  // the Linux console's F1..F5
          if (sequence[0] == 'O' || (part >= 0x40 && part <= 0x7E)) break;
        }
        if (sequence == "O") {
          key = AltKeyForLetter('O');
          return true;
        }
        key = KeyOfEscapeSequence(sequence);
        return key != 0;
      }
      if (r2 == OK && next < 128 && std::isalpha(static_cast<int>(next))) {
        key = AltKeyForLetter(static_cast<char>(next));
        return true;
      }
      if (r2 == OK) unget_wch(static_cast<wchar_t>(next));
      if (r2 == KEY_CODE_YES) ungetch(static_cast<int>(next));  // a key code, not a character
      key = keys::Esc;
      return true;
    }
    default:
      break;
  }
  if (ch < 128) {
    key = KeyForChar(static_cast<char>(ch));
    return ch != 0;
  }
  const int b = Cp437OfUnicode(ch);
  if (b < 0) return false;
  key = KeyForChar(static_cast<char>(b));
  return true;
}

bool NcursesTerminal::Impl::ReadClick(Key& key) {
  MEVENT event{};
  if (getmouse(&event) != OK) return false;
  MouseClick click{event.y + 1, event.x + 1, MouseButton::Left};
  if (event.bstate & BUTTON1_DOUBLE_CLICKED) {
    click.button = MouseButton::DoubleLeft;
  } else if (event.bstate & BUTTON3_CLICKED) {
    click.button = MouseButton::Right;
  } else if (!(event.bstate & BUTTON1_CLICKED)) {
    return false;
  }
  // Beside the 80 x 25 screen lies nothing to click, except on a plot, which fills the
  // terminal.
  if (!graphics && !ScreenBuffer::Inside(click.row, click.col)) return false;
  readClick = click;
  key = keys::Mouse;
  return true;
}

// --- NcursesTerminal

NcursesTerminal::NcursesTerminal() : impl_(std::make_unique<Impl>()) {
  impl_->Start();
  static bool handlersInstalled = false;
  if (!handlersInstalled) {
    handlersInstalled = true;
    std::atexit(RestoreAtExit);
    // Every signal that ends the program gives the terminal back first: the ones a user or
    // the system sends, Ctrl-\ among them, and the ones a fault raises.
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
      std::signal(sig, RestoreOnSignal);
    }
    struct sigaction resume {};
    resume.sa_handler = NoteResume;
    sigemptyset(&resume.sa_mask);
    sigaction(SIGCONT, &resume, nullptr);
  }
}

NcursesTerminal::~NcursesTerminal() { impl_->Stop(); }

void NcursesTerminal::PresentText(const ScreenBuffer& screen, const CursorState& cursor) {
  Impl& m = *impl_;
  if (!m.active) return;
  // The kit presents before every key test; an unchanged screen costs nothing.
  const bool same = m.haveText && !m.graphicsOnScreen && m.screen.cells == screen.cells &&
                    m.cursor.row == cursor.row && m.cursor.col == cursor.col &&
                    m.cursor.visible == cursor.visible;
  m.graphics = nullptr;
  if (same) return;
  m.LeaveGraphics();
  m.screen = screen;
  m.cursor = cursor;
  m.haveText = true;
  m.DrawText();
}

void NcursesTerminal::PresentGraphics(const GraphicsDevice& graphics) {
  Impl& m = *impl_;
  if (!m.active) return;
  const bool same = m.graphicsOnScreen && m.graphics == &graphics && m.graphicsRevision == graphics.Revision() &&
                    m.graphicsCols == COLS && m.graphicsLines == LINES;
  m.graphics = &graphics;
  if (!same) m.DrawGraphics();
}

bool NcursesTerminal::KeyPressed() {
  Impl& m = *impl_;
  if (!m.active) return false;
  Key k = 0;
  while (m.ReadOne(false, k)) m.pending.push_back({k, m.readClick});
  if (!m.graphics && m.TooSmall()) return false;
  return !m.pending.empty();
}

Key NcursesTerminal::ReadKey() {
  Impl& m = *impl_;
  if (!m.active) return keys::Esc;
  for (;;) {
    m.WaitWhileTooSmall();
    if (!m.pending.empty()) {
      const Impl::Event e = m.pending.front();
      m.pending.pop_front();
      m.lastClick = e.click;
      return e.key;
    }
    Key k = 0;
    if (m.ReadOne(true, k)) {
      m.lastClick = m.readClick;
      return k;
    }
  }
}

MouseClick NcursesTerminal::LastClick() const { return impl_->lastClick; }

void NcursesTerminal::Delay(int ms) {
  impl_->WaitWhileTooSmall();
  if (ms > 0) napms(ms);
}

void NcursesTerminal::Sound(int hz) {
  if (impl_->active && hz > 0) beep();
}

void NcursesTerminal::NoSound() {}

void NcursesTerminal::Shutdown() { impl_->Stop(); }

}  // namespace talverne
