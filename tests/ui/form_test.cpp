#include "ui/form.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace talverne {
namespace {

constexpr FormField kFields[] = {{7, 20, 6, 8}, {8, 20, 6, 8}, {9, 20, 6, 8}};
constexpr EditKeyBinding kKeys[] = {
    {22, keys::F2, "Error Adding Command F2"},
    {kCmdUp, keys::Up, "Error Adding Up Key"},
    {kCmdDown, keys::Down, "Error Adding Down Key"},
};

// A window with a three-field form, run as the windows run theirs.
struct FormWindow {
  FakePlatform fp;
  Form form{fp.kit, kFields, kKeys, 0x7E, 0x70};
  std::array<std::string, 4> texts{"", "abc", "def", "ghi"};  // 1..3
  std::vector<int> edited;          // the field of every edit
  std::vector<FormEvent> events;    // what ended each

  FormWindow() {
    fp.kit.MakeWindow(10, 5, 50, 12, true, true, true, 0x1E, 0x1E, 0x1E, "");
    fp.kit.DisplayWindow();
    fp.kit.FastWriteWindow("Plot (F2)", 6, 10, 0x1E);  // row 11
    form.BindKeys();
  }
  void Run(const char* script) {
    fp.Keys(script);
    try {
      for (;;) {
        const int field = form.Current();
        edited.push_back(field);
        const FormEvent e = form.Edit(texts[static_cast<std::size_t>(field)]);
        events.push_back(e);
        form.Draw(field, texts[static_cast<std::size_t>(field)]);
        if (e == FormEvent::Escape) return;
        form.Move(e);
      }
    } catch (const ScriptEnded&) {
    }
  }
};

TEST(Form, KeysWalkTheFieldsRoundAndNameTheirEvents) {
  FormWindow w;
  w.Run("Enter Down Down Up Up F2 Esc");
  EXPECT_EQ(w.edited, (std::vector<int>{1, 2, 3, 1, 3, 2, 2}));
  EXPECT_EQ(w.events, (std::vector<FormEvent>{FormEvent::Enter, FormEvent::Down, FormEvent::Down, FormEvent::Up,
                                              FormEvent::Up, FormEvent::F2, FormEvent::Escape}));
  EXPECT_EQ(w.fp.Text(8, 20, 8), "def     ");  // drawn padded to its width
  EXPECT_EQ(w.fp.Attr(8, 20), 0x70);
}

TEST(Form, AClickGoesStraightToTheFieldClicked) {
  struct Case {
    const char* script;
    std::vector<int> edited;
    std::array<std::string, 4> texts;
  };
  const Case kCases[] = {
      // No walk past the fields between: one edit ends, the clicked field's begins, the
      // cursor where the click was (at the text's end beyond it).
      {"click:9,21 X Esc", {1, 3}, {"", "abc", "def", "gXhi"}},
      {"Up click:7,25 X Esc", {1, 3, 1}, {"", "abcX", "def", "ghi"}},
      {"click:8,20 X click:8,22 Y Esc", {1, 2}, {"", "abc", "XdYef", "ghi"}},  // in the field: the cursor
      // Beside the fields, outside the window, the right button: the edit goes on.
      {"click:10,30 click:20,30 rclick:9,21 X Esc", {1}, {"", "abcX", "def", "ghi"}},
  };
  for (const Case& c : kCases) {
    FormWindow w;
    w.Run(c.script);
    EXPECT_EQ(w.edited, c.edited) << c.script;
    EXPECT_EQ(w.texts, c.texts) << c.script;
    for (FormEvent e : w.events) EXPECT_NE(e, FormEvent::Down) << c.script;  // no walk
  }
}

TEST(Form, AClickOnAKeyLabelIsItsKey) {
  FormWindow w;
  w.Run("click:11,22 Esc");
  EXPECT_EQ(w.events, (std::vector<FormEvent>{FormEvent::F2, FormEvent::Escape}));
}

TEST(ChoiceGroup, DrawMarksOneRowAndMoveBlanksOnlyTheOld) {
  static constexpr int kRows[] = {4, 5, 6};
  constexpr ChoiceGroup kGroup{16, kRows, 0x1E, 0x1F, "  "};
  FakePlatform fp;
  fp.kit.FastWrite("xx", 4, 16, 0x07);
  kGroup.Draw(fp.kit, 1);
  EXPECT_EQ(fp.Text(4, 16, 2) + fp.Text(5, 16, 2) + fp.Text(6, 16, 2), "  ►   ");
  EXPECT_EQ(fp.Attr(5, 16), 0x1E);
  EXPECT_EQ(fp.Attr(4, 16), 0x1F);
  fp.kit.FastWrite("yy", 6, 16, 0x07);
  kGroup.Move(fp.kit, 1, 0);
  EXPECT_EQ(fp.Text(4, 16, 1) + fp.Text(5, 16, 2) + fp.Text(6, 16, 2), "►  yy");
}

}  // namespace
}  // namespace talverne
