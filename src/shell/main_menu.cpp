/*
 * Turns a flat table of menu entries into nested pull-down menus. The nesting is carried by each
 * entry's depth and the table's order, so one pass that opens and closes levels as the depth
 * changes builds the whole tree. The Command code stored with an entry is what identifies the
 * choice to the command loop.
 */
#include "shell/main_menu.h"

#include "ui/commands.h"

namespace talverne {
namespace {

constexpr MenuColors kBarColors{0x0E, 0x2E, 0x70, 0x7E, 0x76, 0x0E, 0x19, 0x78};
constexpr MenuColors kDropDownColors{0x76, 0x2E, 0x70, 0x7E, 0x76, 0x0E, 0x19, 0x78};

// depth 0 = top bar. An entry with a drop-down origin opens the level below it.
struct MenuEntry {
  int depth;
  const char* label;
  int position;  // column on the bar, row in a drop-down
  // Counts from 1: in "Band Reject" 6 picks the R.
  int hotKey;    // index of the hot-key character
  Command code;
  // 0 means no drop-down, so a real origin needs a column of at least 1.
  int dropCol = 0;
  int dropRow = 0;
};

// Children must follow their parent directly, since an item lands in whichever level is open.
constexpr MenuEntry kMainMenu[] = {
    {0, "File", 1, 1, Command::File, 1, 3},
    {1, "Open", 1, 1, Command::Open},
    {1, "Save ", 2, 1, Command::Save},
    {1, "Save as...", 3, 3, Command::SaveAs},
    {1, "Append to...", 4, 1, Command::Append},
    {1, "Print Summary", 5, 1, Command::PrintSummary},
    {1, "Netlist >", 6, 1, Command::Netlist, 12, 9},
    {2, "KORVEX", 1, 1, Command::KorvexNetlist},
    {2, "SWITCAP", 2, 1, Command::SwitcapNetlist},
    {1, "Quit", 7, 1, Command::Quit},
    {0, "Specify", 7, 1, Command::Specify, 7, 3},
    {1, "Low Pass", 1, 1, Command::LowPass},
    {1, "High Pass", 2, 1, Command::HighPass},
    {1, "Band Pass", 3, 1, Command::BandPass},
    {1, "Band Reject", 4, 6, Command::BandReject},
    {1, "Non-Standard", 6, 1, Command::NonStandard},
    {1, "Delay Equalize", 7, 1, Command::DelayEqualize},
    {1, "Preferences", 9, 1, Command::Preferences},
    {0, "Coefficients", 16, 1, Command::Coefficients, 16, 3},
    {1, "S domain", 1, 1, Command::SDomainTable},
    {1, "Z domain", 2, 1, Command::ZDomainTable},
    {0, "Circuits", 30, 2, Command::Circuits, 30, 3},
    {1, "RC Biquads >", 1, 1, Command::RcBiquads, 44, 4},
    {2, "Akerberg-Mossberg", 1, 1, Command::AkerbergMossberg},
    {2, "Tow-Thomas", 2, 1, Command::TowThomas},
    {1, "SC Biquads", 2, 1, Command::ScBiquads},
    {0, "Plots", 42, 1, Command::Plots, 42, 3},
    {1, "Bode", 1, 1, Command::Bode},
    {1, "S pole-zero", 2, 1, Command::SPoleZero},
    {1, "Z pole-zero", 3, 1, Command::ZPoleZero},
};

}  // namespace

void BuildMainMenu(Menu& menu) {
  menu.DropDown(1, 2, 1, MenuOrientation::Horizontal, kNoFrame, kBarColors, "");
  int depth = 0;
  for (const MenuEntry& e : kMainMenu) {
    // Closes levels until the entry's own is open: Quit, depth 1, comes after SWITCAP, depth 2, so
    // one level closes.
    for (; depth > e.depth; --depth) menu.CloseLevel();
    menu.Item(e.label, e.position, e.hotKey, static_cast<std::int32_t>(e.code), "");
    if (e.dropCol != 0) {
      menu.DropDown(e.dropCol, e.dropRow, 1, MenuOrientation::Vertical, kSingleFrame, kDropDownColors, "");
      ++depth;
    }
  }
  // The last entry, Z pole-zero, leaves depth at 1, so the Plots drop-down is still open here.
  for (; depth > 0; --depth) menu.CloseLevel();
  menu.Finish();
}

}  // namespace talverne
