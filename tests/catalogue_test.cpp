// The dialog catalogue: texts, buttons, results, defaults and re-dimensioning
// of the numbered dialogs, run on the in-memory backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/catalogue.h"

namespace {

const std::string M = RadioMark;

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void Fresh() {
    mb = MemoryBackend();
    ResetConsole();
    MouseReset();
  }
  void Keys(const std::vector<int>& keys) {
    for (int k : keys) mb.Key(k);
  }
  // Whether a row of the screen as last shown holds `text`.
  bool Shown(const std::string& text) const {
    const ScreenModel& s = mb.LastPresented();
    for (int r = 1; r <= s.rows; ++r) {
      std::string row;
      for (int c = 1; c <= 80; ++c) row.push_back(static_cast<char>(s.At(r, c) & 0xFF));
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The characters of one row of the screen as last shown.
  std::string Row(int r) const {
    std::string row;
    for (int c = 1; c <= 80; ++c) row.push_back(static_cast<char>(mb.LastPresented().At(r, c) & 0xFF));
    return row;
  }

  MemoryBackend mb;
  ScopedBackend use{&mb};
};

// Buttons and results of the message boxes and the prompts, with a text each shows.
TEST_F(CatalogueTest, ButtonsAndResults) {
  struct Case {
    int number;
    std::vector<int> keys;
    int result;
    const char* text;
  };
  const Case cases[] = {
      {27, {key::Enter}, 1, "  Exit to the shell.  Are you sure?   "},
      {27, {key::Tab, key::Enter}, -1, "  Exit to the shell.  Are you sure?   "},
      {27, {key::Esc}, -1, "  Exit to the shell.  Are you sure?   "},
      {5, {key::Enter}, 1, " Form hasn't been saved.  Would you like to do it now? "},
      {5, {key::Tab, key::Enter}, 2, "\xB3 No \xB3"},
      {101, {key::Enter}, 1, "Printer error"},
      {101, {key::Tab, key::Enter}, -1, "\xB3 Try Again \xB3"},
      {101, {key::Tab, key::Tab, key::Enter}, 3, "\xB3 Switch Printer Ports \xB3"},
      {9, {key::Tab, key::Tab, key::Space}, 3, "Form is wider than 80 columns.  Should I print in Landscape mode?"},
      {922, {key::Tab, key::Enter}, 2, "    Should I replace (overwrite) it?    "},
      {-125, {key::Enter, key::Enter, key::Tab, key::Enter}, 2, " Load which form file?  [ ? .Ckf]     "},
      {-125, {key::Enter, key::Enter, key::Tab, key::Tab, key::Enter}, -1, "\xB3 Directory \xB3"},
      {125, {key::Enter, key::Enter, key::Enter}, 1, "   Save to which path?"},
      {3, {key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Tab, key::Tab, key::Enter},
       3, "\xB3 Date & Time \xB3"},
      {3, {key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Tab, key::Tab, key::Tab,
           key::Enter}, 4, "# Lines on Screen:"},
      {927, {key::Enter, key::Enter}, 1, "    'l' = MUST be a lower case L, 'P' MUST be capital"},
      {130, {key::Esc}, -1, "   How many BLANK ROWS between lines?"},
      {955, {key::Enter}, 1, "Printing was paused.  OK = Continue printing."},
      {111, {key::Tab, key::Enter}, -1, "PD.Exe isn't in the current directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Fresh();
    Keys(c.keys);
    DialogValues values;
    int number = c.number;
    ShowDialog(number, values);
    EXPECT_EQ(number, c.result);
    EXPECT_TRUE(Shown(c.text)) << c.text;
    EXPECT_TRUE(mb.ScriptDone());
  }
}

// Message boxes that complete their lines with the caller's values or
// capitals, and the three that sound the error beep first.
TEST_F(CatalogueTest, MessagesWithCallerTexts) {
  struct Case {
    int number;
    std::string v1;
    const char* text;
    bool beep;
  };
  const Case cases[] = {
      {882, "12", "I've reached the maximum number of A-E fields: 12", false},
      {911, "bad?name.ckf", "BAD?NAME.CKF is an invalid file name.  Please re-enter it.", true},
      {940, "display file names", "There's too little memory to display file names", false},
      {880, "", " Sorry.  I can't undo filled out forms.  Load the form again.", true},
      {888, "", " Sorry.  I can't undo this because your form has formulas. ", true},
      {7, "", "Your form has no Auto-Edit fields.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Fresh();
    mb.Key(key::Enter);
    DialogValues values(6);
    values[1] = c.v1;
    int number = c.number;
    ShowDialog(number, values);
    EXPECT_EQ(number, 1);
    EXPECT_TRUE(Shown(c.text)) << c.text;
    EXPECT_EQ(mb.bells > 0, c.beep);
  }
}

// Dialog 6 has one button (one column further left than the gap gives) and
// two empty rows above its message.
TEST_F(CatalogueTest, SingleButtonBox) {
  mb.Key(key::Enter);
  EXPECT_EQ(AskDialog(6), 1);
  // box rows 9..16, columns 7..74; message on row 12
  EXPECT_EQ(Row(12).substr(9, 61), "Sorry.  Your form already has the maximum number of formulas.");
  EXPECT_EQ(Row(10).substr(7, 66), std::string(66, ' '));
  EXPECT_EQ(Row(11).substr(7, 66), std::string(66, ' '));
  const std::string buttons = Row(15);
  // the gap is 31, so the whole button stands on columns 38..43
  EXPECT_EQ(buttons.substr(7, 36), std::string(30, ' ') + "\xB3 OK \xB3");  // columns 8..43
  EXPECT_EQ(std::count(buttons.begin() + 7, buttons.begin() + 73, '\xB3'), 2);
}

// The shown-only notices return at once with 1 and leave the box on the screen.
TEST_F(CatalogueTest, ShownOnlyNotices) {
  for (int n : {29, 199}) {
    Fresh();
    DialogValues values;
    int number = n;
    ShowDialog(number, values);
    EXPECT_EQ(number, 1);
    std::string all;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) all.push_back(static_cast<char>(Screen().At(r, c) & 0xFF));
    EXPECT_NE(all.find(n == 29 ? "just a moment please" : "I'll finish the line before pausing."),
              std::string::npos);
    if (n == 199) {
      EXPECT_NE(all.find("Press any key to pause  <Esc>=Quit"), std::string::npos);
    }
  }
}

// Re-dimensioning and defaults of the dialogs with controls.
TEST_F(CatalogueTest, DefaultsAndRedimensioning) {
  // Dialog 10 with six elements gets 21 with one copy, Laser and LPT1.
  mb.Key(key::Esc);
  DialogValues print(6, "junk");
  int number = 10;
  ShowDialog(number, print);
  EXPECT_EQ(number, -1);
  ASSERT_EQ(print.size(), 21u);
  EXPECT_EQ(print[4], "1");
  EXPECT_EQ(print[6], M);
  EXPECT_EQ(print[14], M);
  EXPECT_EQ(print[7], "");

  // Dialog 10 keeps a large enough array; OK returns the padded copies field.
  Fresh();
  DialogValues kept(21);
  kept[4] = "3";
  kept[8] = M;
  kept[15] = M;
  kept[18] = CheckMark;
  Keys({key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
  number = 10;
  ShowDialog(number, kept);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(kept[4], "3 ");
  EXPECT_EQ(kept[8], M);
  EXPECT_EQ(kept[15], M);
  EXPECT_EQ(kept[18], "X");

  // Dialog 1 shows the caller's choices (the settings of the field being
  // defined anew), and its first choice when none is given.
  Fresh();
  mb.Key(key::Esc);
  DialogValues field(16);
  field[6] = M;
  field[13] = "X";
  number = 1;
  ShowDialog(number, field);
  ASSERT_EQ(field.size(), 16u);
  EXPECT_EQ(field[5], "");
  EXPECT_EQ(field[6], M);
  EXPECT_EQ(field[13], "X");
  Fresh();
  mb.Key(key::Esc);
  DialogValues none(4);
  number = 1;
  ShowDialog(number, none);
  ASSERT_EQ(none.size(), 16u);
  EXPECT_EQ(none[5], M);
  EXPECT_EQ(none[13], "");

  // Dialog 2: radio groups, the decimals and the name.
  Fresh();
  Keys({key::Down, key::Down, key::Tab, key::Down, key::Tab, '2', key::Enter, 'T', 'o', 't',
        key::Enter, key::Enter});
  DialogValues formula;
  number = 2;
  ShowDialog(number, formula);
  EXPECT_EQ(number, 1);
  ASSERT_EQ(formula.size(), 18u);
  EXPECT_EQ(formula[7], M);
  EXPECT_EQ(formula[5], "");
  EXPECT_EQ(formula[12], M);
  EXPECT_EQ(formula[15], "2");
  EXPECT_EQ(formula[17], "Tot       ");

  // Dialog 13 keeps the caller's choice when the array is large enough.
  Fresh();
  Keys({key::Enter, key::Enter});
  DialogValues size(7);
  size[5] = M;
  number = 13;
  ShowDialog(number, size);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(size[5], M);
  EXPECT_EQ(size[4], "");

  // Dialog 14 re-dimensions a short array and selects the first size.
  Fresh();
  mb.Key(key::Esc);
  DialogValues full(3);
  number = 14;
  ShowDialog(number, full);
  ASSERT_EQ(full.size(), 14u);
  EXPECT_EQ(full[4], M);
}

// Choosing a language in dialog 4 ends it with button 1 and the padded item.
TEST_F(CatalogueTest, LanguageListEndsDateTimeDialog) {
  DialogValues values(24);
  values[5] = M;
  values[20] = M;
  Keys({key::Tab, key::Tab, key::Down, key::Enter});
  int number = 4;
  ShowDialog(number, values);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(values[23], " German  ");
  EXPECT_TRUE(Shown("  Language"));
  EXPECT_TRUE(Shown(" Spanish "));
}

// A number the catalogue does not hold shows nothing and keeps the number.
TEST_F(CatalogueTest, UnknownNumber) {
  DialogValues values;
  int number = 12345;
  ShowDialog(number, values);
  EXPECT_EQ(number, 12345);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(Screen().At(12, c), 0);
}

// The two wrappers: file not found and the missing screen library.
TEST_F(CatalogueTest, Wrappers) {
  mb.Key(key::Enter);
  FileNotFound("INVOICE.CKF", "");
  EXPECT_TRUE(Shown("File:  INVOICE.CKF"));
  EXPECT_TRUE(Shown("File not found in the directory specified."));
  EXPECT_TRUE(Shown("Path:  The current directory."));

  Fresh();
  mb.Key(key::Enter);
  FileNotFound("X.CKF", "/tmp/forms/");
  EXPECT_TRUE(Shown("Path: /tmp/forms/"));

  Fresh();
  mb.Key(key::Enter);
  ScreenLibraryUnavailable();
  EXPECT_TRUE(Shown(" Cobalt-K.Scl not found, or error displaying screens."));
  EXPECT_TRUE(Shown("       Sorry.  Menus and help aren't available."));
  EXPECT_TRUE(mb.ScriptDone());
}

}  // namespace
