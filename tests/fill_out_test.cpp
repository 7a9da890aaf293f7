// Fill-out mode: the scan of fields and stamps, the sequence number, moving
// from field to field, numbers-only and right-justified fields, recalculation,
// help and the field limit.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keycode.h"
#include "console/memory_backend.h"
#include "editor/editor_commands.h"
#include "editor/main_loop.h"
#include "model/editor_state.h"
#include "model/fields.h"
#include "model/form.h"
#include "model/fields.h"
#include "commands/fill_out.h"
#include "model/error_trap.h"
#include "model/formats.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "support.h"

namespace {

const std::string P = "\xFA";  // the field placeholder
std::string Dots(int n) { return std::string(n, '\xFA'); }

constexpr int kCtrlF9 = key::CtrlF1 - 8;
// A key typed ahead of free movement, which drops pending keys when it starts.
constexpr int kTypeAhead = key::F10;

std::string Cells(int row, int col, int width) {
  return GridRowText(form.FormGrid, row).substr(col - 1, width);
}

// An invoice: a sequence stamp and a date stamp in lower case, a text field,
// a numbers field, a right-justified numbers field, a right-justified text
// field holding the product of the two numbers.
void InvoiceForm() {
  PutGridText(form.FormGrid, 2, 1, "Invoice &seq");
  PutGridText(form.FormGrid, 2, 40, "Date: &date");
  PutGridText(form.FormGrid, 4, 1, "Name:  " + Dots(20));
  PutGridText(form.FormGrid, 5, 1, "Qty:   " + P + "N" + Dots(4));
  PutGridText(form.FormGrid, 6, 1, "Price: " + P + "NR" + Dots(6));
  PutGridText(form.FormGrid, 7, 1, "Total: " + P + "R" + Dots(8));
  Formula& f = form.FormulaTable[1];
  std::memcpy(f.label, "Total     ", 10);
  f.function = 'M';
  f.format = 'F';
  f.decimals = 2;
  f.resultRow = 7, f.resultLeft = 8, f.resultRight = 17;
  f.firstRow = 5, f.firstLeft = 8, f.firstRight = 13;
  f.secondRow = 6, f.secondLeft = 8, f.secondRight = 16;
  form.FormulaCount = 1;
}

// Field slots of the invoice after the scan.
enum Slot { kSeq = 1, kDate, kName, kQty, kPrice, kTotal };

class FillOutTest : public ::testing::Test {
 protected:
  MemoryBackend mb;
  ScopedBackend use{&mb};
  bool ended = false;  // the script ran out inside the mode

  void SetUp() override {
    ResetConsole();
    MouseReset();
    InitEditorState();
    Config = DefaultConfig(31);
    Config.DateFormat = '7';
    Config.TimeFormat = '2';
    std::tm now{};
    now.tm_year = 92, now.tm_mon = 4, now.tm_mday = 25;
    now.tm_hour = 15, now.tm_min = 35, now.tm_sec = 0;
    SetClockForTest(now);
  }
  void TearDown() override {
    SetClockForTest(std::nullopt);
    Config = DefaultConfig(31);
  }
  // Puts the committed cursor on form row `row` of the unscrolled window.
  void CursorOnRow(int row) {
    win.CursorRow = row;
    win.ScreenRow = row - win.TopRow + win.WindowTop;
  }
  void Run(const std::string& helpFile = ".CKF") {
    ended = false;
    try {
      FillOut(form.FormPath, helpFile, 25, "&SEQ", "&DATE", "&TIME");
    } catch (const ScriptEnd&) {
      ended = true;
    }
  }
  bool ScreenHas(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (ReadScreenText(r, 1, 80).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(FillOutTest, ScanFindsStampsAndFieldsAndRemovesKindLetters) {
  InvoiceForm();
  PutGridText(form.FormGrid, 8, 195, "&TiMe");
  ScanFields(25, "&SEQ", "&DATE", "&TIME");
  struct Expected {
    int slot, row, col, width, kind;
  } expected[] = {
      {0, 2, 9, 10, 0},   {kSeq, 2, 9, 10, 0},  {kDate, 2, 46, 8, 0},
      {kName, 4, 8, 20, KindText},      {kQty, 5, 8, 6, KindNumbers},
      {kPrice, 6, 8, 9, KindRightNumbers}, {kTotal, 7, 8, 10, KindRightText},
      {7, 8, 195, 6, 0},  // the time stamp is cut at column 200
      {8, 0, 0, 0, 0},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.slot);
    const FieldDef& f = form.FieldTable[e.slot];
    EXPECT_EQ(f[1], e.row * 256 + e.col);
    EXPECT_EQ(f[2], e.width);
    if (e.slot > 0) {
      EXPECT_EQ(f[3], e.kind);
    }
  }
  EXPECT_EQ(Cells(2, 1, 19), "Invoice 0000000002 ");
  EXPECT_EQ(Cells(2, 40, 14), "Date: 05/25/92");
  EXPECT_EQ(Cells(5, 8, 7), Dots(6) + " ");
  EXPECT_EQ(Cells(6, 8, 10), Dots(9) + " ");
  EXPECT_EQ(Cells(7, 8, 11), Dots(10) + " ");
  EXPECT_EQ(Cells(8, 195, 6), "15:35:");
}

// A stamp code is found in any case wherever it starts, also after a false
// start of its first letters and at the row's end; one cut by column 200 is
// none.
TEST_F(FillOutTest, StampCodesAreFoundWhereverTheyStart) {
  struct Case {
    const char* text;
    int col;    // where the text is put
    int found;  // the date stamp's column, 0 for none
  } cases[] = {
      {"&DATE", 1, 1},          {"&&date", 10, 11},    {"&DA &Date", 10, 14},
      {"x&dAtE", 100, 101},     {"&DATE", 196, 196},   {"&DAT", 197, 0},
      {"& DATE", 10, 0},        {"DATE&", 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto scanned = std::make_unique<FormData>();
    ClearGrid(scanned->FormGrid);
    scanned->FormRows = 3;
    scanned->FormCols = 200;
    PutGridText(scanned->FormGrid, 2, c.col, c.text);
    ScanFormFields(*scanned, 25, StampCodes{}, StampTexts{"May 25", "3:35"});
    EXPECT_EQ(scanned->FieldTable[1][1], c.found ? 2 * 256 + c.found : 0);
  }
}

TEST_F(FillOutTest, KindLettersAfterTheFirstPlaceholder) {
  struct Case {
    std::string cells;
    int width, kind;
  } cases[] = {
      {P + "NR" + Dots(4), 7, KindRightNumbers}, {P + "TR" + Dots(2), 5, KindRightText},
      {P + "N" + Dots(2), 4, KindNumbers},       {P + "R" + Dots(2), 4, KindRightText},
      {P + "T" + Dots(2), 4, KindText},          {P + "X" + Dots(2), 1, KindText},
      {Dots(3) + "N", 3, KindText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    ClearGrid(form.FormGrid);
    PutGridText(form.FormGrid, 3, 10, c.cells);
    ScanFields(25, "&SEQ", "&DATE", "&TIME");
    EXPECT_EQ(form.FieldTable[1][1], 3 * 256 + 10);
    EXPECT_EQ(form.FieldTable[1][2], c.width);
    EXPECT_EQ(form.FieldTable[1][3], c.kind);
  }
}

TEST_F(FillOutTest, IncrementAlnumCarriesAndWraps) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"0000000001", "0000000002"}, {"0000000009", "0000000010"}, {"A-99", "B-00"},
      {"INV 12", "INV 13"},         {"ZZ", "AA"},                 {"az9", "ba0"},
      {"x-", "y-"},                 {"--", "--"},
  };
  for (const Case& c : cases) EXPECT_EQ(IncrementAlnum(c.in), c.out) << c.in;
}

TEST_F(FillOutTest, SequenceNumberAdvancesOnEveryEntry) {
  struct Case {
    std::string stored, first, second;
  } cases[] = {
      {"0000000001", "0000000002", "0000000003"},
      {std::string(10, ' '), "0000000002", "0000000003"},
      {"INV 12    ", "INV 13", "INV 14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    InitEditorState();
    InvoiceForm();
    form.Header.SequenceNumber = c.stored;
    mb.Key(key::Esc);
    Run();
    EXPECT_FALSE(ended);
    EXPECT_EQ(Cells(2, 9, c.first.size()), c.first);
    EXPECT_EQ(form.Header.SequenceNumber, (c.first + "    ").substr(0, 10));
    // The next entry stamps a new number where the first one stands, and a
    // stamp code written since is found and stamped.
    PutGridText(form.FormGrid, 2, 40, "Date: &date   ");
    mb.Key(key::Esc);
    Run();
    EXPECT_EQ(Cells(2, 9, c.second.size()), c.second);
    EXPECT_EQ(Cells(2, 40, 6 + FormatDate().size()), "Date: " + FormatDate());
  }
}

// Fill-out looks for the fields afresh each time: a field added with Alt-A
// after a first fill-out is visited in its place, the filled-in fields stay
// fields with their kinds, and the typed values land where they are seen.
TEST_F(FillOutTest, FieldAddedAfterFillOutIsVisitedInOrder) {
  PutGridText(form.FormGrid, 1, 1, "Order &SEQ");
  PutGridText(form.FormGrid, 3, 1, "Item:  " + Dots(16));
  PutGridText(form.FormGrid, 5, 1, "Price: " + P + "N" + Dots(6));
  const std::string seq = "0000000002";
  // First fill-out, from row 3: the item and the price, then Esc.
  mb.Key(key::Down).Key(key::Down).Key(key::AltF);
  mb.Type("Toner").Key(key::Tab).Type("9.90").Key(key::Tab).Key(key::Esc);
  test::RunEditorPasses();
  ASSERT_EQ(Cells(1, 7, 10), seq);
  // Alt-A: a text field on row 4, columns 8..15.
  mb.Key(key::PgUp).Key(key::Home).Key(key::Down).Key(key::Down).Key(key::Down);
  for (int i = 0; i < 7; ++i) mb.Key(key::Right);
  mb.Key(key::AltA).Key(key::Enter).Key(key::Enter).Key(key::Enter);
  for (int i = 0; i < 7; ++i) mb.Key(key::Right);
  mb.Key(key::Enter);
  PutGridText(form.FormGrid, 4, 1, "Qty:");
  // Second fill-out from row 3: item, the new quantity, the price.
  mb.Key(key::Up).Key(key::AltF);
  mb.Key(key::Esc);  // the save question Alt-A's change brings
  mb.Key(key::Tab).Type("12").Key(key::Tab).Type("x7").Key(key::Tab).Key(key::Esc);
  test::RunEditorPasses();
  const struct {
    int row;
    std::string cells;
  } rows[] = {
      {1, "Order 0000000003      "},  // the sequence number stamped anew, nothing typed into it
      {3, "Item:  Toner           "},
      {4, "Qty:   12              "},
      {5, "Price: 7.90            "},  // numbers only still: the x was refused
  };
  for (const auto& r : rows) EXPECT_EQ(Cells(r.row, 1, r.cells.size()), r.cells) << r.row;
}

// The fields of an earlier fill-out are kept while their cells read as it
// left them; one erased or written over since is gone, a run found where a
// kept field starts keeps its kind, and all come in form order.
TEST_F(FillOutTest, RescanKeepsTheFieldsAsFillOutLeftThem) {
  form.FormRows = 10;
  PutGridText(form.FormGrid, 2, 1, "Name: Ann     ");  // filled in: plain text now
  PutGridText(form.FormGrid, 4, 1, "Qty:  " + Dots(4));  // visited never: still a run
  PutGridText(form.FormGrid, 6, 1, "City: Rome    ");
  std::array<FieldDef, 41> earlier{};
  earlier[1] = {0, 2 * 256 + 7, 8, KindText};
  earlier[2] = {0, 4 * 256 + 7, 4, KindNumbers};  // its N became a placeholder
  earlier[3] = {0, 6 * 256 + 7, 8, KindRightText};
  const Grid left = form.FormGrid;
  PutGridText(form.FormGrid, 6, 7, "        ");         // the city erased
  PutGridText(form.FormGrid, 3, 7, Dots(3));            // a field added
  PutGridText(form.FormGrid, 8, 7, P + "R" + Dots(2));  // and another
  const FieldScan scan = RescanFormFields(form, 25, {}, {}, earlier, left);
  const struct {
    int row, col, width, kind;
  } expected[] = {{2, 7, 8, KindText}, {3, 7, 3, KindText}, {4, 7, 4, KindNumbers},
                  {8, 7, 4, KindRightText}};
  ASSERT_EQ(scan.count, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const FieldDef& f = form.FieldTable[i + 1];
    EXPECT_EQ(FieldRow(f), expected[i].row);
    EXPECT_EQ(FieldCol(f), expected[i].col);
    EXPECT_EQ(f[2], expected[i].width);
    EXPECT_EQ(f[3], expected[i].kind);
  }
  EXPECT_EQ(form.FieldTable[5][1], 0);
}

TEST_F(FillOutTest, EnterTabAndShiftTabMoveBetweenFields) {
  InvoiceForm();
  CursorOnRow(4);  // editing starts at the first field at or below the cursor
  mb.Type("Bob P.f;QHI").Key(key::Tab);    // exit-key letters typed as text: name -> qty
  mb.Type("x1-e").Key(key::Enter);         // numbers only: the x is refused
  mb.Type("4.5").Key(key::Tab);            // price, right-justified
  mb.Type("paid").Key(key::ShiftTab);      // total -> price
  mb.Key(key::ShiftTab).Key(key::ShiftTab);  // price -> qty -> name
  mb.Type("X").Key(key::Esc);              // Esc keeps the stored name
  Run();
  EXPECT_FALSE(ended);
  EXPECT_EQ(Cells(4, 8, 21), "Bob P.f;QHI" + std::string(10, ' '));
  EXPECT_EQ(Cells(5, 8, 7), "1-e    ");
  EXPECT_EQ(Cells(6, 8, 9), "      4.5");
  EXPECT_EQ(Cells(7, 8, 10), "      paid");
  EXPECT_EQ(win.CursorRow, 4);
  EXPECT_EQ(win.CursorCol, 8);
}

// The three further date formats of the office settings in a date stamp.
TEST_F(FillOutTest, FurtherDateFormatsInTheStamp) {
  const std::pair<ExtraDate, std::string> cases[] = {
      {ExtraDate::DotDmy, "Date: 25.05.1992"},
      {ExtraDate::SlashDmy, "Date: 25/05/1992"},
      {ExtraDate::Iso, "Date: 1992-05-25"},
  };
  for (const auto& [date, shown] : cases) {
    SCOPED_TRACE(shown);
    ClearGrid(form.FormGrid);
    InvoiceForm();
    Config.office.date = date;
    ScanFields(25, "&SEQ", "&DATE", "&TIME");
    EXPECT_EQ(Cells(2, 40, 16), shown);
  }
}

// A typed ß is written "ss"; a letter whose code is a printer-code marker
// is refused with the bell, and the bottom line says why.
TEST_F(FillOutTest, SharpSAndMarkerLettersTyped) {
  InvoiceForm();
  CursorOnRow(4);
  mb.Type("Hauptstra\xE1" "e 5\xF1").Key(key::Tab).Key(key::Esc);
  Run();
  EXPECT_FALSE(ended);
  EXPECT_EQ(Cells(4, 8, 20), "Hauptstrasse 5      ");
  EXPECT_EQ(mb.bells, 1);

  CursorOnRow(4);
  mb.Type("a\xE6");
  Run();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(ScreenHas("'\xE6' is not taken: its code is a printer-code marker")) << "no note";
}

// A numbers-only value that cannot be read in the number style is refused
// where it is typed: the bell, a note naming it, and the field again.
TEST_F(FillOutTest, NumbersOnlyValueMustReadInTheNumberStyle) {
  struct Case {
    NumberStyle style;
    const char* refused;
    const char* taken;
  };
  const Case cases[] = {
      {NumberStyle::Comma, "1,234.50", "85,50"},
      {NumberStyle::Comma, "1,2,3", "1.234,5"},
      {NumberStyle::Point, "85,50", "1,234.5"},
      {NumberStyle::Point, "1.2.3", "12.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    ClearGrid(form.FormGrid);
    InvoiceForm();
    Config.office.numberStyle = c.style;
    mb = MemoryBackend();
    CursorOnRow(6);
    mb.Type(c.refused).Key(key::Tab).Key(key::Enter);  // the note waits for a key
    mb.Key(key::CtrlHome).Type(c.taken).Key(key::Tab).Key(key::Esc);
    Run();
    EXPECT_FALSE(ended);
    EXPECT_EQ(mb.bells, 1);
    const std::string taken = c.taken;
    EXPECT_EQ(Cells(6, 8, 9), std::string(9 - taken.size(), ' ') + taken);
  }
}

TEST_F(FillOutTest, TabAndShiftTabWrapAround) {
  InvoiceForm();
  mb.Key(key::ShiftTab);                // first field -> last
  mb.Type("z").Key(key::Tab);           // last -> first
  mb.Type("9").Key(key::Enter);         // overwrites the sequence stamp
  mb.Key(key::Esc);
  Run();
  EXPECT_EQ(Cells(7, 8, 10), std::string(9, ' ') + "z");
  EXPECT_EQ(Cells(2, 9, 10), "9000000002");
}

TEST_F(FillOutTest, EscInRightJustifiedFieldRewritesItRightAligned) {
  InvoiceForm();
  CursorOnRow(7);
  mb.Type("ok").Key(key::Esc);
  Run();
  EXPECT_EQ(Cells(7, 8, 10), std::string(8, ' ') + "ok");
}

TEST_F(FillOutTest, CtrlF9InFieldStoresAndRecalculates) {
  InvoiceForm();
  CursorOnRow(5);
  mb.Type("3").Key(key::Tab).Type("2.5").Key(kCtrlF9).Key(key::Esc);
  Run();
  EXPECT_FALSE(ended);
  EXPECT_EQ(Cells(6, 8, 9), "      2.5");
  EXPECT_NE(Cells(7, 8, 10).find("7.50"), std::string::npos) << Cells(7, 8, 10);
}

TEST_F(FillOutTest, UpHandsOverToFreeMovementWhereCtrlF9Recalculates) {
  InvoiceForm();
  CursorOnRow(5);
  mb.Type("3").Key(key::Tab).Type("2").Key(key::Up);  // price stored, free movement
  mb.Key(kTypeAhead).Key(kCtrlF9).Key(key::Esc);
  Run();
  EXPECT_FALSE(ended);
  EXPECT_NE(Cells(7, 8, 10).find("6.00"), std::string::npos) << Cells(7, 8, 10);
  EXPECT_EQ(win.CursorRow, 6);  // the Up itself did not move the cursor
  EXPECT_EQ(win.TopRow + win.ScreenRow - win.WindowTop, win.CursorRow);
}

TEST_F(FillOutTest, EnterOrTabInFreeMovementResumesAtTheFieldBelowTheCursor) {
  for (int resume : {int(key::Enter), int(key::Tab)}) {
    SCOPED_TRACE(resume);
    InitEditorState();
    InvoiceForm();
    CursorOnRow(5);
    mb.Key(key::Down);                       // free movement from the qty field
    mb.Key(kTypeAhead).Key(key::Down).Key(key::Down);  // cursor to row 7
    mb.Key(resume).Type("T").Key(key::Enter).Key(key::Esc);
    Run();
    EXPECT_FALSE(ended);
    EXPECT_EQ(Cells(7, 8, 10), std::string(9, ' ') + "T");
  }
}

TEST_F(FillOutTest, MousePressInFieldEditingStaysInTheField) {
  for (int button : {kButtonLeft, kButtonRight}) {
    SCOPED_TRACE(button);
    InitEditorState();
    InvoiceForm();
    CursorOnRow(4);
    mb.Click(20, 50, button).Type("Z").Key(key::Enter).Key(key::Esc);
    Run();
    EXPECT_FALSE(ended);
    EXPECT_EQ(Cells(4, 8, 2), "Z ");
    EXPECT_EQ(Cells(5, 8, 6), std::string(6, ' '));  // Enter went on to the qty field
  }
}

TEST_F(FillOutTest, AltCAndCtrlCCentreTheText) {
  struct Case {
    int centreKey;
    std::string typed, expected;
  } cases[] = {
      {key::AltC, "ab", std::string(9, ' ') + "ab" + std::string(9, ' ')},
      {key::Ctrl('C'), "abc", std::string(8, ' ') + "abc" + std::string(9, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    InitEditorState();
    InvoiceForm();
    CursorOnRow(4);
    mb.Type(c.typed).Key(c.centreKey).Key(key::Enter).Key(key::Esc);
    Run();
    EXPECT_EQ(Cells(4, 8, 20), c.expected);
  }
}

TEST_F(FillOutTest, ShowsItsKeyHelpAndTheFieldInTheEditColour) {
  InvoiceForm();
  CursorOnRow(4);
  Run();  // the script ends inside the name field
  EXPECT_TRUE(ended);
  EXPECT_EQ(ReadScreenText(24, 16, 49), " Mode = Fill Out   <Esc> = Done   Ctrl-F9 = Calc ");
  EXPECT_EQ(ReadScreenText(25, 1, 54),
            "<Tab> = Next  <Shift-Tab> = Last  \x1E/\x1F PgUp/PgDn=Scroll");
  EXPECT_EQ(Screen().At(6, 8) >> 8, 112);
  EXPECT_EQ(ReadScreenText(6, 8, 20), std::string(20, ' '));
  EXPECT_EQ(ReadScreenText(4, 9, 10), "0000000002");
}

TEST_F(FillOutTest, NoFieldsReturnsAtOnce) {
  PutGridText(form.FormGrid, 3, 1, "Just text");
  Run();
  EXPECT_FALSE(ended);
  EXPECT_EQ(form.FieldTable[1][1], 0);
}

TEST_F(FillOutTest, FieldLimitIsTestedBeforeEachRow) {
  struct Case {
    int formRows;
    bool dialog;
  } cases[] = {{60, true}, {25, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formRows);
    InitEditorState();
    ResetConsole();
    form.FormRows = c.formRows;
    ResetWindowHeight();
    for (int r = 1; r <= 25; ++r) PutGridText(form.FormGrid, r, 5, Dots(3));
    if (c.formRows > 25) PutGridText(form.FormGrid, 26, 5, Dots(3));
    Run();  // the script ends in the dialog or in the first field
    EXPECT_TRUE(ended);
    EXPECT_EQ(ScreenHas("I've reached the maximum number of A-E fields:  25"), c.dialog);
    EXPECT_EQ(form.FieldTable[25][1], 25 * 256 + 5);
    EXPECT_EQ(form.FieldTable[26][1], 0);
  }
}

// The limit dialog comes only when the scan really leaves something out:
// fields or stamps on the rows after the limit, or fields past the table's
// last slot; FieldsPastLimit counts the same fields without scanning.
TEST_F(FillOutTest, FieldLimitWarnsOnlyWhenFieldsAreSkipped) {
  struct Case {
    const char* name;
    int formRows;
    std::vector<std::pair<int, std::string>> rows;  // text at column 5, after rows 1..24
    bool dialog;
    int taken, past;                                 // fields in the table, fields left out
  } cases[] = {
      {"exactly 25 fields and plain text below", 60, {{25, Dots(3)}, {40, "Thank you"}}, false,
       25, 0},
      {"a 26th field below", 60, {{25, Dots(3)}, {26, Dots(3)}}, true, 25, 1},
      {"a date stamp below", 60, {{25, Dots(3)}, {40, "&date"}}, true, 25, 1},
      {"a row that fills the table to its last slot", 25,
       {{25, [] { std::string t; for (int i = 0; i < 16; ++i) t += Dots(2) + " "; return t; }()}},
       false, 40, 0},
      {"a row with fields past the last slot", 60,
       {{25, [] { std::string t; for (int i = 0; i < 18; ++i) t += Dots(2) + " "; return t; }()}},
       true, 40, 2},
      {"past the last slot on the form's last row", 25,
       {{25, [] { std::string t; for (int i = 0; i < 17; ++i) t += Dots(2) + " "; return t; }()}},
       true, 40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitEditorState();
    ResetConsole();
    form.FormRows = c.formRows;
    ResetWindowHeight();
    for (int r = 1; r <= 24; ++r) PutGridText(form.FormGrid, r, 5, Dots(3));
    for (const auto& [row, text] : c.rows) PutGridText(form.FormGrid, row, 5, text);
    EXPECT_EQ(FieldsPastLimit(form.FormGrid, form.FormRows, 25, "&SEQ", "&DATE", "&TIME"),
              c.past);
    ended = false;
    try {
      ScanFields(25, "&SEQ", "&DATE", "&TIME");
    } catch (const ScriptEnd&) {
      ended = true;  // the script ran out in the limit dialog
    }
    EXPECT_EQ(ended, c.dialog);
    EXPECT_EQ(ScreenHas("I've reached the maximum number of A-E fields:  25"), c.dialog);
    int taken = 0;
    while (taken < 40 && form.FieldTable[taken + 1][1] > 0) ++taken;
    EXPECT_EQ(taken, c.taken);
  }
}

TEST_F(FillOutTest, WideFieldsScrollTheWindow) {
  struct Case {
    std::vector<int> keys;
    int leftCol, screenCol;
  } cases[] = {
      {{}, 121, 30},           // a field ending at column 200
      {{key::Tab}, 12, 74},    // then one at columns 85..90
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leftCol);
    InitEditorState();
    form.FormCols = 200;
    PutGridText(form.FormGrid, 4, 150, Dots(51));
    PutGridText(form.FormGrid, 5, 85, Dots(6));
    for (int k : c.keys) mb.Key(k);
    Run();
    EXPECT_TRUE(ended);
    EXPECT_EQ(win.NextLeftCol, c.leftCol);
    EXPECT_EQ(win.ScreenCol, c.screenCol);
  }
}

// Typed data is a change of the form, which the recovery file then holds;
// moving through the fields without typing, or Esc, changes nothing.
TEST_F(FillOutTest, TypedDataIsAChangeTheRecoveryFileHolds) {
  test::ScratchDir dir("fill_out_typed");
  struct Case {
    const char* what;
    std::function<void(MemoryBackend&)> keys;
    bool changed;
  } cases[] = {
      {"fields visited only", [](MemoryBackend& m) { m.Key(key::Tab).Key(key::Tab).Key(key::Esc); },
       false},
      {"typing left with Esc", [](MemoryBackend& m) { m.Type("Acme").Key(key::Esc); }, false},
      {"a name typed", [](MemoryBackend& m) { m.Type("Acme Ltd").Key(key::Tab).Key(key::Esc); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitEditorState();
    InvoiceForm();
    form.FormPath = dir.path.string() + "/";
    form.FormFileName = "INVOICE.CKF";
    CursorOnRow(4);
    c.keys(mb);
    Run();
    EXPECT_FALSE(ended);
    EXPECT_EQ(form.FormChanged, c.changed);
    EXPECT_EQ(form.FillOutTyped, c.changed);
    const std::string recovery = WriteRecoveryFile();
    EXPECT_EQ(recovery.empty(), !c.changed);
    if (!recovery.empty()) {
      EXPECT_NE(test::ReadFile(recovery).find("Name:  Acme Ltd"), std::string::npos);
      std::filesystem::remove(recovery);
    }
  }
}

// A control character cannot be typed into a field: 127 (the house, and
// Ctrl-Backspace) leaves the field as it was; the terminal's decoder never
// delivers the codes below 32 as typed characters.
TEST_F(FillOutTest, ControlCharactersCannotBeTypedIntoAField) {
  const ::Keystroke house{127, 0, false}, ctrlBackspace{127, 0, true};
  for (const ::Keystroke& k : {house, ctrlBackspace}) {
    SCOPED_TRACE(k.ctrl ? "Ctrl-Backspace" : "the house");
    InitEditorState();
    InvoiceForm();
    CursorOnRow(4);
    mb.Type("A").Keystroke(k).Type("B").Key(key::Tab).Key(key::Esc);
    Run();
    EXPECT_EQ(Cells(4, 8, 4), "AB  ");
  }
}

// A backend whose terminal hangs up once the script has run out: the
// recovery file is written then, while the program waits for a key.
class HangingUpBackend : public MemoryBackend {
 public:
  bool NextEvent(InputEvent& event, bool wait) override {
    try {
      return MemoryBackend::NextEvent(event, wait);
    } catch (const ScriptEnd&) {
      if (recovery.empty()) recovery = WriteRecoveryFile();
      throw;
    }
  }
  std::string recovery;
};

// A hang-up while a field is being typed: the recovery file holds the text
// typed so far, as if the field had been left.
TEST_F(FillOutTest, FieldBeingTypedReachesTheRecoveryFile) {
  test::ScratchDir dir("fill_out_hangup");
  HangingUpBackend hb;
  ScopedBackend hangingUp(&hb);
  InvoiceForm();
  form.FormPath = dir.path.string() + "/";
  form.FormFileName = "INVOICE.CKF";
  form.FormChanged = false;
  CursorOnRow(4);
  hb.Type("Quokka");
  Run();
  EXPECT_TRUE(ended);
  ASSERT_FALSE(hb.recovery.empty());
  EXPECT_NE(test::ReadFile(hb.recovery).find("Name:  Quokka"), std::string::npos);
  std::filesystem::remove(hb.recovery);
}

// A stamp or field that reaches past the form's last column scrolls the
// window while it is edited; the editor gets the window back within the form.
TEST_F(FillOutTest, WindowIsKeptWithinTheFormWhenTheModeEnds) {
  Config.DateFormat = '1';  // "May 25, 1992": ends at column 81
  form.FormCols = 80;
  PutGridText(form.FormGrid, 3, 70, "&DATE");
  PutGridText(form.FormGrid, 4, 1, Dots(5));
  CursorOnRow(3);
  mb.Key(key::Esc);
  Run();
  EXPECT_FALSE(ended);
  EXPECT_EQ(win.LeftCol, 1);
  EXPECT_EQ(win.NextLeftCol, 1);
  EXPECT_EQ(win.CursorCol, 70);
  EXPECT_EQ(win.ScreenCol, 70);
  EXPECT_EQ(win.CursorCol, win.LeftCol + win.ScreenCol - 1);
}

TEST_F(FillOutTest, HelpFormIsShownFromTheFormsDirectoryOnly) {
  test::ScratchDir dir("fill_out_help");
  std::filesystem::create_directories(dir.path / "forms");
  test::WriteFile(dir.path / "forms" / "help.ckf", "Fill in every dotted field.\n");
  test::WriteFile(dir.path / "outside.ckf", "Not the form's help.\n");
  struct Case {
    std::string helpFile, shown;
  } cases[] = {
      {"HELP.CKF", "Fill in every dotted field."},
      {".CKF", "Help file may not have been specified."},
      {"../outside.ckf", "Help file may not have been specified."},
      {"..\\outside.ckf", "Help file may not have been specified."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.helpFile);
    InitEditorState();
    ResetConsole();
    InvoiceForm();
    form.FormPath = (dir.path / "forms").string() + "/";
    mb.Key(key::F1);
    Run(c.helpFile);  // the script ends inside the browser or the message
    EXPECT_TRUE(ended);
    EXPECT_TRUE(ScreenHas(c.shown));
  }
}

}  // namespace
