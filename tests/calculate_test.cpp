// Formula calculation: the mask formatter, the decimal text of values, the
// result layout and the calculation of formulas over the grid.
#include <gtest/gtest.h>

#include "support.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "model/calculate.h"
#include "model/rounding.h"

namespace {

// The first character of number is its sign place, a blank or a minus, as in the texts DecimalText
// returns. A mask that is accepted gives a result exactly as wide as the mask, and a refused one,
// such as "$$$##" or "#.#.#", gives the empty string. Digits that do not fit are dropped from the
// left behind "%": 1234 in "###" becomes "%34". Rounding comes before that check, so 9.96 in "#.#"
// becomes 10.0 and then "%.0".
TEST(FormatWithMask, Table) {
  struct Case {
    std::string number, mask, shown;
  } cases[] = {
      {" 1234", "###", "%34"},
      {" 1264.5", "$$########.##", "     $1264.50"},
      {" 1264.5", "$$#######,.##", "    $1,264.50"},
      {" 2.5", "##", " 3"},
      {"-5", "##.##", "-5.00"},
      {"-5", "#.##", "%.00"},
      {" .5", "##.##", " 0.50"},
      {" .5", ".##", ".50"},
      {" 12.5", "####", "  13"},
      {" 123456", "$$##.##", "%456.00"},
      {" .995", "#.##", "1.00"},
      {" 9.96", "#.#", "%.0"},
      {" 999.999", "#####,.##", " 1,000.00"},
      {" 12345678", "#,########", "12,345,678"},
      {" 1234", "#,#,##", "  1234"},   // two commas: no grouping
      {" 3", "+###", "  +3"},
      {"-3", "+###", "  -3"},
      {" 5", "**###", "****5"},
      {" 5", "**$##.##", "***$5.00"},
      {" 0", "$$##.##", "  $0.00"},
      {" 0", "###", "  0"},
      {"-.004", "##.##", "-0.00"},
      {" 1.5E+20", "#####", "    2"},  // the exponent letter ends the digits
      {" 7", "$$", "$7"},
      {" 77", "$$", "%7"},
      {" 5", "", ""},
      {" 5", "+", ""},
      {" 5", "$##", ""},
      {" 5", "*##", ""},
      {" 5", "#x#", ""},
      {" 5", "#.#.#", ""},
      {" 5", "$$$##", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatWithMask(c.number, c.mask), c.shown) << "'" << c.number << "' with " << c.mask;
}

// Sixteen digits hide binary noise: 0.1 + 0.2 is stored as 0.30000000000000004 but reads " .3",
// and in a longer whole number the places after the sixteenth digit become zeros. Small values
// such as 1.25e-5 are still written out in full; 1E30 and 1.5E-31 take an exponent.
TEST(DecimalText, Table) {
  struct Case {
    double value;
    std::string text;
  } cases[] = {
      {0, " 0"},          {0.5, " .5"},         {-0.25, "-.25"},
      {1264.5, " 1264.5"}, {0.1 + 0.2, " .3"},  {-70, "-70"},
      {1e30, " 1E+30"},    {1.5e-31, " 1.5E-31"}, {1.25e-5, " .0000125"},
      {123456789012345678.0, " 123456789012345700"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalText(c.value), c.text) << c.value;
  // Sixteen significant digits, correctly rounded, also for large results.
  const double big = 1234567890123456.0 * 1234567890123456.0;
  // The exact square starts 1524157875323881726..., so the sixteenth digit rounds up to give
  // ...882 and zeros fill the remaining places. The width of 60 leaves room for the whole number
  // with its commas.
  EXPECT_EQ(FormatResult(big, 'F', 2, 60, '2'),
            "1,524,157,875,323,882,000,000,000,000,000.00");
}

// Results of 1E30 and more, or below 1E-30, are laid out from their full
// digits: too wide for the cell they overflow to "%", and tiny ones round to
// zero; the digits in front of the exponent are never shown as the result.
TEST(FormatResult, HugeAndTinyValues) {
  // An overflowing result can be longer than width: "%0000000.00" has eleven characters for a cell
  // of ten. The percentage row differs, because 1e28 comes back as its full 1E30 with nothing cut;
  // its "%" at the end belongs to the format and is not the overflow mark.
  struct Case {
    double value;
    char format;
    int decimals, width;
    std::string shown;
  } cases[] = {
      {1234567890123456.0 * 1234567890123456.0, 'F', 2, 10, "%0000000.00"},
      {1234567890123456.0 * 1234567890123456.0, 'C', 2, 10, "%000000000.00"},
      {1234567890123456.0 * 1234567890123456.0, 'Z', 0, 10, "%0000000000"},
      {-1e31, 'F', 0, 10, "%0000000000"},
      {1e30, 'F', 2, 40, "1000000000000000000000000000000.00"},
      {1.5e31, 'F', 0, 40, "15000000000000000000000000000000"},
      {1e28, 'P', 0, 10, "1000000000000000000000000000000%"},
      {1.0 / 1e31, 'F', 2, 10, "0.00"},
      {1.0 / 1e31, 'F', 5, 10, "0.00000"},
      {1.0 / 1e31, 'C', 2, 10, "$0.00"},
      {1e-33, 'P', 2, 10, "0.00%"},
      {6e-31, 'Z', 0, 10, "0"},
  };
  // With '1' results carry no thousands commas, with '2' they do. The setting is global, so it is
  // fixed here and does not depend on what another test left behind.
  Config.ThousandsSeparator = '1';
  for (const auto& c : cases)
    EXPECT_EQ(FormatResult(c.value, c.format, c.decimals, c.width), c.shown)
        << c.value << " " << c.format << c.decimals << " in " << c.width;
}

TEST(NextToken, SkipsBlanksAndTabsAndSplitsOnlyAtBlanks) {
  // The tab behind 10 does not end the word, the blank after it does, so the tab stays part of
  // "10\t". For the same reason "20\tx" is one word.
  std::string text = "  10\t 20\tx  $3 ";
  size_t pos = 0;
  std::vector<std::string> words;
  // pos carries the place reached from one call to the next. An empty word means the text is used
  // up, so it is what ends the loop; the trailing blank must not produce a further word.
  for (std::string w = NextToken(text, pos); !w.empty(); w = NextToken(text, pos)) words.push_back(w);
  EXPECT_EQ(words, (std::vector<std::string>{"10\t", "20\tx", "$3"}));
}

// Reading stops at the first character that cannot continue the number, so the second point ends
// "1.2.3" at 1.2. Text with no number at its start counts as 0, which is no error.
TEST(LeadingNumber, ReadsTheLeadingDecimalNumber) {
  EXPECT_EQ(LeadingNumber("  12.5abc"), 12.5);
  EXPECT_EQ(LeadingNumber("-3"), -3);
  EXPECT_EQ(LeadingNumber("abc"), 0);
  EXPECT_EQ(LeadingNumber(""), 0);
  EXPECT_EQ(LeadingNumber(" 1.5E+3"), 1500);
  EXPECT_EQ(LeadingNumber("1.2.3"), 1.2);
}

// D works as an exponent letter like E, and an exponent with no digits is ignored, so "3E" is 3.
// The two ways of being too large differ: "1E400" is held at DBL_MAX, while 400 written-out nines
// give 0.
TEST(LeadingNumber, ExponentsAndNumbersOutOfRange) {
  const std::string nines(400, '9');
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"2.5E-3", 2.5e-3},   {"7D2", 700},        {"1E23", 1e23},  // the double nearest 10^23
      {"-4e+21x", -4e21},   {"1E400", DBL_MAX},  {"1E-400", 0},   {"3E", 3},
      {nines, 0},           {"0." + std::string(400, '0') + "1", 0},
  };
  // The comparison is exact on purpose. 10^23 has no exact double, so scaling by ten step by step
  // could end on a neighbour of the nearest one, and a tolerant check would not notice.
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}

TEST(Rounding, NearestWholeAsTheMathsLibraryRounds) {
  // The values are ties and near-ties of both signs. 2.5 must give 2 half-even and 3 half-away.
  // 0.49999999999999994 must give 0 both ways, yet adding 0.5 to it yields exactly 1.0 in double
  // arithmetic, so a rounding written as floor(v + 0.5) fails here.
  const double values[] = {0.0,   0.5,   1.5,    2.5,    -0.5,   -1.5,  -2.5, 2.4999999999999996,
                           0.49999999999999994, -0.49999999999999994, 3.7,   -3.7, 1e15 + 0.5,
                           -32768.5, 32767.5, 66.00000000000001};
  for (double v : values) {
    // nearbyint follows the current floating-point rounding mode, which is to nearest with ties to
    // even unless a program changes it. lround takes ties away from zero in any mode.
    EXPECT_EQ(NearestWholeHalfEven(v), static_cast<long>(std::nearbyint(v))) << v;
    EXPECT_EQ(NearestWholeHalfAway(v), std::lround(v)) << v;
  }
}

class CalculateTest : public ::testing::Test {
 protected:
  // The table tests call this again for each case, so it has to bring back everything a case
  // changes: the grid, the formula count and the two options. '1' for SuppressZeros shows zero and
  // negative results, while '2' leaves their cells blank.
  void SetUp() override {
    ResetConsole();
    ResetForm();
    form.FormRows = 60;
    form.FormCols = 80;
    form.FormulaCount = 0;
    Config.SuppressZeros = '1';
    Config.ThousandsSeparator = '1';
  }

  // Appends a formula: result cell and the two operand cells.
  void Add(char function, char format, int decimals, std::array<int, 9> cells,
           const char* label = "F") {
    // The count goes up first because the table is filled from slot 1. The nine numbers in cells
    // are row, left and right column of the result, then the same three for each operand.
    ++form.FormulaCount;
    form.FormulaTable[form.FormulaCount] =
        test::MakeFormula(label, function, format, decimals, cells);
  }

  // Columns count from 1 and right is included: 31 to 40 becomes substr(30, 10).
  std::string Cells(int row, int left, int right) {
    return GridRowText(form.FormGrid, row).substr(left - 1, right - left + 1);
  }

  // Must stay declared before use, which holds its address. Members are destroyed in reverse
  // order, so use ends while the backend still exists. Its bells count shows whether a refused
  // result beeped.
  MemoryBackend mb;
  ScopedBackend use{&mb};
};

// One formula with its result cell at row 20, columns 31..40.
TEST_F(CalculateTest, SingleFormulaTable) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> cells;  // row, text at column 10
    // 'A' adds, 'S' subtracts, 'M' multiplies and 'D' divides; an unknown function gives 0. 'C' is
    // currency, 'F' fixed decimals and 'P' a percentage, so .125 shows as 12.50%. An unknown
    // format shows a whole number, as 5.6 becoming 6.
    char function, format;
    int decimals;
    // For 'A' the two rows are the first and last of a range, and each word in it counts: rows 5
    // to 7 give 1234.50 + 10 + 20 + 0 for "abc" = 1264.50. The other functions read two single
    // cells and drop the blanks inside them, so "12 50" times 2 is 2500.
    std::array<int, 6> operands;  // first row/left/right, second row/left/right
    char suppress, thousands;
    std::string shown;             // the ten cells of the result
  } cases[] = {
      {"add a column", {{5, "$1,234.50"}, {6, "10 20"}, {7, "abc"}}, 'A', 'C', 2,
       {5, 10, 19, 7, 10, 19}, '1', '1', "  $1264.50"},
      {"add with thousands", {{5, "$1,234.50"}, {6, "10 20"}, {7, "abc"}}, 'A', 'C', 2,
       {5, 10, 19, 7, 10, 19}, '1', '2', " $1,264.50"},
      {"add stops at the form's end", {{59, "5"}, {60, "6"}}, 'A', 'F', 0,
       {59, 10, 12, 70, 10, 12}, '1', '1', "        11"},
      {"add over no rows", {{5, "5"}}, 'A', 'F', 0, {6, 10, 12, 5, 10, 12}, '1', '1',
       "         0"},
      {"subtract ignores the minus", {{5, "100"}, {6, "-30"}}, 'S', 'F', 2,
       {5, 10, 14, 6, 10, 14}, '1', '1', "     70.00"},
      {"subtract negative", {{5, "5"}, {6, "10"}}, 'S', 'F', 2, {5, 10, 14, 6, 10, 14}, '1', '1',
       "     -5.00"},
      {"negative suppressed", {{5, "5"}, {6, "10"}}, 'S', 'F', 2, {5, 10, 14, 6, 10, 14}, '2', '1',
       "          "},
      {"divide by an empty cell", {{5, "5"}}, 'D', 'F', 2, {5, 10, 14, 6, 10, 14}, '1', '1',
       "      0.00"},
      {"zero suppressed", {{5, "5"}}, 'D', 'F', 2, {5, 10, 14, 6, 10, 14}, '2', '1',
       "          "},
      {"divide", {{5, "10"}, {6, "4"}}, 'D', 'F', 2, {5, 10, 14, 6, 10, 14}, '1', '1',
       "      2.50"},
      {"multiply reads blanks away", {{5, "12 50"}, {6, "2"}}, 'M', 'F', 0,
       {5, 10, 15, 6, 10, 15}, '1', '1', "      2500"},
      {"percentage two decimals", {{5, ".125"}, {6, "1"}}, 'M', 'P', 2, {5, 10, 14, 6, 10, 14},
       '1', '1', "    12.50%"},
      {"percentage no decimals", {{5, ".125"}, {6, "1"}}, 'M', 'P', 0, {5, 10, 14, 6, 10, 14},
       '1', '1', "       13%"},
      {"small percentage", {{5, ".005"}, {6, "1"}}, 'M', 'P', 2, {5, 10, 14, 6, 10, 14}, '1', '1',
       "     0.50%"},
      {"negative percentage below one", {{5, ".005"}, {6, ".01"}}, 'S', 'P', 2,
       {5, 10, 14, 6, 10, 14}, '1', '1', "    -0.50%"},
      {"fixed rounds half up", {{5, "2.5"}, {6, "1"}}, 'M', 'F', 0, {5, 10, 14, 6, 10, 14}, '1',
       '1', "         3"},
      {"one decimal keeps its point", {{5, "2.25"}, {6, "1"}}, 'M', 'F', 1,
       {5, 10, 14, 6, 10, 14}, '1', '1', "       2.3"},
      {"one decimal currency", {{5, "2.25"}, {6, "1"}}, 'M', 'C', 1, {5, 10, 14, 6, 10, 14}, '1',
       '2', "      $2.3"},
      {"small l is one", {{5, "l0"}, {6, "l"}}, 'M', 'F', 0, {5, 10, 14, 6, 10, 14}, '1', '1',
       "        10"},
      {"unknown function", {{5, "5"}}, 'X', 'F', 2, {5, 10, 14, 5, 10, 14}, '1', '1',
       "      0.00"},
      {"unknown format", {{5, "5.6"}, {6, "1"}}, 'M', 'Z', 2, {5, 10, 14, 6, 10, 14}, '1', '1',
       "         6"},
      {"operand left of column 1", {{5, "5"}}, 'M', 'F', 0, {5, 0, 14, 5, 10, 14}, '1', '1',
       "         0"},
      {"operand of no width", {{5, "5"}, {6, "3"}}, 'S', 'F', 0, {5, 14, 10, 6, 10, 14}, '1', '1',
       "        -3"},
      {"quotient below 1E-30 rounds to zero", {{5, "1"}, {6, "10000000000000000000000000000000"}},
       'D', 'F', 2, {5, 10, 14, 6, 10, 41}, '1', '1', "      0.00"},
      {"operand row outside the grid", {{5, "5"}}, 'S', 'F', 0, {5, 10, 14, 300, 10, 14}, '1',
       '1', "         5"},
  };
  for (const auto& c : cases) {
    SetUp();
    // Old text in the result cell shows that it is cleared even when the result is suppressed, or
    // is shorter than the cell.
    PutGridText(form.FormGrid, 20, 31, "old text!!");
    for (const auto& [row, text] : c.cells) PutGridText(form.FormGrid, row, 10, text);
    Config.SuppressZeros = c.suppress;
    Config.ThousandsSeparator = c.thousands;
    const auto& o = c.operands;
    Add(c.function, c.format, c.decimals, {20, 31, 40, o[0], o[1], o[2], o[3], o[4], o[5]});
    CalculateFormulas();
    EXPECT_EQ(Cells(20, 31, 40), c.shown) << c.name;
    // A result that fits must not spill into the ten columns to the left of its cell.
    EXPECT_EQ(Cells(20, 21, 30), std::string(10, ' ')) << c.name;
  }
}

// The result cell is columns 27 to 30, but $123456.00 needs more. The result keeps its right end
// at column 30 and grows leftwards to "%456.00" in columns 24 to 30, replacing "efghijk". Since it
// still lies on the row, this is no refusal and the bell stays silent.
TEST_F(CalculateTest, OverflowCoversCellsLeftOfTheResultCell) {
  PutGridText(form.FormGrid, 5, 10, "123456");
  PutGridText(form.FormGrid, 6, 10, "1");
  PutGridText(form.FormGrid, 20, 20, "abcdefghijklmnop");
  Add('M', 'C', 2, {20, 27, 30, 5, 10, 15, 6, 10, 15});
  CalculateFormulas();
  EXPECT_EQ(Cells(20, 20, 35), "abcd%456.00lmnop");
  EXPECT_EQ(mb.bells, 0);
}

// The product of two 16-digit numbers (about 1.5E30) overflows its cell
// instead of showing the 1.52 in front of its exponent.
TEST_F(CalculateTest, ProductOfSixteenDigitNumbersOverflows) {
  PutGridText(form.FormGrid, 5, 10, "1234567890123456");
  PutGridText(form.FormGrid, 6, 10, "1234567890123456");
  Add('M', 'F', 2, {20, 31, 40, 5, 10, 25, 6, 10, 25});
  CalculateFormulas();
  // The overflowed text is eleven characters long, so its "%" stands in column 30, one to the left
  // of the cell.
  EXPECT_EQ(Cells(20, 30, 40), "%0000000.00");
}

TEST_F(CalculateTest, ResultThatCannotBePlacedBeepsAndLeavesTheCellBlank) {
  PutGridText(form.FormGrid, 5, 10, "123456");
  PutGridText(form.FormGrid, 6, 10, "1");
  PutGridText(form.FormGrid, 20, 1, "xyz");
  // This overflow has nowhere to grow: it would need columns to the left of column 1. The cell is
  // cleared before the result is refused, so "xyz" is gone as well.
  Add('M', 'C', 2, {20, 1, 3, 5, 10, 15, 6, 10, 15});
  Add('M', 'F', 0, {0, 1, 3, 6, 10, 15, 6, 10, 15});  // result row 0
  Add('M', 'F', 0, {21, 1, 3, 6, 10, 15, 6, 10, 15}); // still calculated
  CalculateFormulas();
  EXPECT_EQ(Cells(20, 1, 3), "   ");
  EXPECT_EQ(Cells(21, 1, 3), "  1");
  EXPECT_EQ(mb.bells, 1);  // the refusals of one command ring the bell once
}

TEST_F(CalculateTest, LaterFormulasReadEarlierResults) {
  PutGridText(form.FormGrid, 5, 10, "$1,234.50");
  PutGridText(form.FormGrid, 6, 10, "30");
  PutGridText(form.FormGrid, 8, 10, "2");
  // With grouping on, the first result is written as "$1,264.50", so the second formula has to
  // read past both the currency sign and the comma to get 2 x 1264.50 = 2529.00.
  Config.ThousandsSeparator = '2';
  Add('A', 'C', 2, {7, 10, 19, 5, 10, 19, 6, 10, 19});   // 1264.50 into row 7
  Add('M', 'F', 2, {9, 10, 19, 7, 10, 19, 8, 10, 19});   // reads $1,264.50 back
  CalculateFormulas();
  EXPECT_EQ(Cells(7, 10, 19), " $1,264.50");
  EXPECT_EQ(Cells(9, 10, 19), "  2,529.00");
}

TEST_F(CalculateTest, AnEmptySlotStopsTheCalculation) {
  PutGridText(form.FormGrid, 5, 10, "5");
  Add('A', 'F', 0, {10, 1, 5, 5, 10, 12, 5, 10, 12});
  Add('A', 'F', 0, {11, 1, 5, 5, 10, 12, 5, 10, 12});
  // The label "@" marks an empty slot. FormulaCount is 4 by now, so it is the label that stops the
  // run, and the valid formula behind it is not calculated either.
  Add('A', 'F', 0, {12, 1, 5, 5, 10, 12, 5, 10, 12}, "@");
  Add('A', 'F', 0, {13, 1, 5, 5, 10, 12, 5, 10, 12});
  CalculateFormulas();
  EXPECT_EQ(Cells(10, 1, 5), "    5");
  EXPECT_EQ(Cells(11, 1, 5), "    5");
  EXPECT_EQ(Cells(12, 1, 5), "     ");
  EXPECT_EQ(Cells(13, 1, 5), "     ");
}

TEST_F(CalculateTest, ResultCellsOutsideTheFormStayBlank) {
  PutGridText(form.FormGrid, 5, 10, "5");
  Add('A', 'F', 0, {61, 1, 5, 5, 10, 12, 5, 10, 12});      // below the form
  // Columns 78 to 80 lie inside the form, yet they stay blank too: a result cell that crosses the
  // right edge is left out whole, not cut.
  Add('A', 'F', 0, {10, 78, 85, 5, 10, 12, 5, 10, 12});    // past its right edge
  // A negative row, and a left edge far to the right of the right edge. The columns are the
  // extremes of a 16-bit number, so a width computed from them would not fit in 16 bits.
  Add('A', 'F', 0, {-5, 32767, -32768, 5, 10, 12, 5, 10, 12});
  CalculateFormulas();
  EXPECT_EQ(GridRowText(form.FormGrid, 61), std::string(200, ' '));
  EXPECT_EQ(Cells(10, 78, 80), "   ");
  EXPECT_EQ(GridRowText(form.FormGrid, 10).substr(80), std::string(120, ' '));
}

// A form passed in is calculated with the options passed in, whatever the
// open form and the user's options hold; results that cannot be placed are
// counted instead of beeped.
TEST_F(CalculateTest, AFormPassedInUsesItsOwnGridAndOptions) {
  // A copy of the freshly reset form, so it starts with the same 60 by 80 size and a blank grid.
  // Add works on the open form, which is why the count and the table are filled by hand below.
  auto other = std::make_unique<FormData>(form);
  PutGridText(other->FormGrid, 5, 10, "1234.5");
  PutGridText(other->FormGrid, 6, 10, "3");
  other->FormulaCount = 3;
  other->FormulaTable[1] = test::MakeFormula("Sum", 'A', 'F', 2, {7, 10, 19, 5, 10, 19, 5, 10, 19});
  other->FormulaTable[2] = test::MakeFormula("Less", 'S', 'F', 2, {8, 10, 19, 6, 10, 19, 5, 10, 19});
  other->FormulaTable[3] = test::MakeFormula("Lost", 'A', 'F', 0, {0, 1, 3, 6, 10, 19, 6, 10, 19});
  ConfigRecord options = Config;
  options.ThousandsSeparator = '2';
  options.SuppressZeros = '2';
  // The one result counted is "Lost", whose row 0 is outside the grid. "Less" is 3 - 1234.5 =
  // -1231.5, blank because SuppressZeros is '2'; a suppressed result does not count as one that
  // could not be placed.
  EXPECT_EQ(CalculateFormulas(*other, options), 1);
  EXPECT_EQ(GridRowText(other->FormGrid, 7).substr(9, 10), "  1,234.50");
  EXPECT_EQ(GridRowText(other->FormGrid, 8).substr(9, 10), std::string(10, ' '));  // negative
  EXPECT_EQ(GridRowText(form.FormGrid, 7), std::string(200, ' '));
  EXPECT_EQ(mb.bells, 0);
}

}  // namespace

namespace {

// Office settings of one number style, the others at their defaults.
OfficeSettings Style(NumberStyle style) {
  OfficeSettings o;
  o.numberStyle = style;
  return o;
}

// How each number style reads operand texts, and how it writes results.
TEST(OfficeNumbers, StylesReadAndWriteTheirOwnMarks) {
  const NumberStyle P = NumberStyle::Point, C = NumberStyle::Comma, S = NumberStyle::Space;
  struct Read {
    NumberStyle style;
    const char* text;
    double value;
  };
  // The same mark changes meaning with the style: in Comma the point only groups, so "1.234" is
  // 1234. In Space the grouping mark is the character 0xFF. Its literal is split because a hex
  // escape takes in every hex digit that follows, and "\xFF234" would be read as one character.
  const Read reads[] = {
      {P, "85.50", 85.5},        {P, "1,234.50", 1234.5},   {P, "$1,234.50", 1234.5},
      {C, "85,50", 85.5},        {C, "1.234,50", 1234.5},   {C, "1.234", 1234},
      {C, "EUR 1.234,50", 1234.5}, {S, "85,50", 85.5},      {S, "1\xFF" "234,50", 1234.5},
      {S, "12", 12},
  };
  for (const Read& r : reads)
    EXPECT_DOUBLE_EQ(CellValue(r.text, Style(r.style)), r.value)
        << r.text << " in " << NumberStyleName(r.style);

  struct Write {
    NumberStyle style;
    char format, thousands;
    const char* shown;
  };
  // The percentage is 1845.55 x 100 and gets no grouping mark although '2' asks for one;
  // "184555,00%" fills the ten columns exactly. Shorter results come back without padding, as
  // "$1,845.55" shows.
  const Write writes[] = {
      {P, 'C', '2', "$1,845.55"}, {C, 'C', '2', "$1.845,55"}, {S, 'C', '2', "$1\xFF" "845,55"},
      {P, 'F', '1', "1845.55"},   {C, 'F', '1', "1845,55"},   {C, 'F', '2', "1.845,55"},
      {C, 'P', '2', "184555,00%"},
  };
  for (const Write& w : writes)
    EXPECT_EQ(FormatResult(1845.55, w.format, 2, 10, w.thousands, Style(w.style)), w.shown)
        << NumberStyleName(w.style) << " " << w.format;
}

// The currency symbol of the office replaces "$", before or after the number.
TEST(OfficeNumbers, CurrencySymbolBeforeOrAfter) {
  struct Case {
    const char* symbol;
    bool after;
    double value;
    const char* shown;
  };
  // In front of the number a one-character symbol touches it, while a longer one such as "EUR" or
  // "Fr." is set off by a blank. Behind the number there is a blank in both cases. A minus goes
  // before a leading symbol: "-EUR 3.00".
  const Case cases[] = {
      {"\x9C", false, 4.5, "\x9C" "4.50"},    {"EUR", false, 1845.55, "EUR 1,845.55"},
      {"EUR", true, 1845.55, "1,845.55 EUR"}, {"Fr.", false, 12.5, "Fr. 12.50"},
      {"\x9D", true, -3, "-3.00 \x9D"},       {"EUR", false, -3, "-EUR 3.00"},
  };
  for (const Case& c : cases) {
    OfficeSettings o;
    o.currency = c.symbol;
    o.currencyAfter = c.after;
    EXPECT_EQ(FormatResult(c.value, 'C', 2, 12, '2', o), c.shown) << c.symbol;
  }
}

// With "Read a leading minus as negative", a minus before the number makes
// it negative in Subtract and Multiply; without it the minus is ignored.
TEST_F(CalculateTest, LeadingMinusOption) {
  struct Case {
    char function;
    const char* first;
    const char* second;
    bool minus;
    std::string shown;
  };
  // With the option on, 100 - (-30) gives 130. A currency sign may stand in front of the minus, so
  // "$-2" times "-10" is 20. A minus between digits is still dropped, which makes "5-3" read as
  // 53.
  const Case cases[] = {
      {'S', "100", "-30", false, "     70.00"}, {'S', "100", "-30", true, "    130.00"},
      {'M', "-2", "10", false, "     20.00"},  {'M', "-2", "10", true, "    -20.00"},
      {'M', "$-2", "-10", true, "     20.00"}, {'S', "5-3", "0", true, "     53.00"},
  };
  for (const Case& c : cases) {
    SetUp();
    PutGridText(form.FormGrid, 5, 10, c.first);
    PutGridText(form.FormGrid, 6, 10, c.second);
    ConfigRecord config = DefaultConfig(15);
    config.ThousandsSeparator = '1';
    config.office.leadingMinus = c.minus;
    Add(c.function, 'F', 2, {20, 31, 40, 5, 10, 14, 6, 10, 14});
    CalculateFormulas(form, config);
    EXPECT_EQ(Cells(20, 31, 40), c.shown) << c.first << " " << c.function << " " << c.second;
  }
}

// A comma style reads German operands and writes German results.
TEST_F(CalculateTest, CommaStyleOverTheGrid) {
  PutGridText(form.FormGrid, 5, 10, "3");
  PutGridText(form.FormGrid, 6, 10, "85,50");
  ConfigRecord config = DefaultConfig(15);
  config.office.numberStyle = NumberStyle::Comma;
  config.office.currency = "EUR";
  config.office.currencyAfter = true;
  Add('M', 'C', 2, {20, 27, 40, 5, 10, 14, 6, 10, 14});
  // Reads the first result back from row 20, so it must be added after it. Both range rows are 20,
  // so the row counts once: "256,50" is one word and "EUR" another, worth 0.
  Add('A', 'F', 2, {21, 27, 40, 20, 27, 40, 20, 27, 40});
  CalculateFormulas(form, config);
  EXPECT_EQ(Cells(20, 27, 40), "    256,50 EUR");
  EXPECT_EQ(Cells(21, 27, 40), "        256,50");
}

}  // namespace
