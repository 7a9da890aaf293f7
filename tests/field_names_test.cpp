// Field names from the labels and headings around the fields of a form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/field_names.h"
#include "model/form.h"

namespace {

// A grid with `rows` written from column 1 ("." stands for the placeholder).
std::unique_ptr<Grid> GridOf(const std::vector<std::string>& rows) {
  auto grid = std::make_unique<Grid>();
  ClearGrid(*grid);
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string row = rows[r];
    for (char& ch : row)
      if (ch == '.') ch = '\xFA';
    PutGridText(*grid, static_cast<int>(r + 1), 1, row);
  }
  return grid;
}

TEST(FieldNamesTest, NamesComeFromLabelsAndHeadings) {
  const auto grid = GridOf({
      "Customer name: ..........   E-mail ........",          // row 1
      "\xB3 Unit price:  .N....  \xB3                   ",     // row 2: a label inside a box
      "  Qty   Description        Price                  ",    // row 3: headings
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",  // row 4: a rule
      "1 ...   ...............    .....                  ",    // row 5: a line number, fields
      "2 ...   ...............    .....                  ",    // row 6
      "                                      ...         ",    // row 7: nothing above or left
  });
  const std::vector<FieldPlace> places = {
      {1, 16, 10}, {1, 36, 8}, {2, 16, 6}, {5, 3, 3},  {5, 9, 15}, {5, 28, 5},
      {6, 3, 3},   {6, 9, 15}, {6, 28, 5}, {7, 39, 3},
  };
  const std::vector<std::string> expected = {
      "Customer_name", "E_mail", "Unit_price", "Qty",     "Description", "Price",
      "Qty_2",         "Description_2", "Price_2", "Field_10",
  };
  EXPECT_EQ(FieldNames(*grid, places), expected);
}

TEST(FieldNamesTest, NamesAreUniqueWithoutRegardToCase) {
  const auto grid = GridOf({"Total ...  TOTAL ...  Total_2 ...  total ..."});
  EXPECT_EQ(FieldNames(*grid, {{1, 7, 3}, {1, 18, 3}, {1, 31, 3}, {1, 42, 3}}),
            (std::vector<std::string>{"Total", "TOTAL_2", "Total_2_2", "total_3"}));
}

TEST(FieldNamesTest, NameKeysIgnoreCaseBlanksAndUnderscores) {
  EXPECT_EQ(NameKey("Unit Price"), NameKey("unit_price"));
  EXPECT_EQ(NameKey("M\x9A" "LLER"), NameKey("m\x81ller"));  // Ü and ü
  EXPECT_NE(NameKey("Qty"), NameKey("Qty2"));
}

}  // namespace
