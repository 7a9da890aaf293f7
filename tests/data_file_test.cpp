// Reading data files (CSV as spreadsheets write it) and checking their
// records against the fields of a form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/system.h"
#include "model/data_file.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

// The table pairs raw file bytes with the records and column names expected back. Comparing both
// results catches a header row that lands among the records as well as one that is dropped.
TEST(DataFileTest, ReadsWhatSpreadsheetsWrite) {
  struct Case {
    const char* name;
    std::string bytes;
    // Passed to ParseDataFile: when true, the first row goes to columnNames and does not count as
    // a record, so "Name,Amount" followed by "Ann,12" yields one record.
    bool header;
    // Expected values are code page 437 bytes while the input is UTF-8, so the two bytes C3 A9 in
    // the input come back as the single byte 82.
    Records records;
    std::vector<std::string> names;
  };
  // A comma is data once semicolons separate the values: "Ann;12,50" is two values, not three.
  // Some literals are split in two, as in "\x9F" "e", because a hex escape swallows every hex
  // digit after it and would take the e as part of the number.
  const Case cases[] = {
      {"plain, LF", "Ann,12\nBob,7\n", false, {{"Ann", "12"}, {"Bob", "7"}}, {}},
      {"numbers with commas only", "1,2,3\n", false, {{"1", "2", "3"}}, {}},
      {"CR LF, no last line end", "Ann,12\r\nBob,7", false, {{"Ann", "12"}, {"Bob", "7"}}, {}},
      {"semicolons (a European spreadsheet)", "Ann;12,50\nBob;7,00\n", false,
       {{"Ann", "12,50"}, {"Bob", "7,00"}}, {}},
      {"quotes, doubled quotes, delimiters inside quotes",
       "\"Smith, Ann\",\"say \"\"hi\"\"\",\"\"\n", false, {{"Smith, Ann", "say \"hi\"", ""}}, {}},
      {"byte-order mark and a header row", "\xEF\xBB\xBFName,Amount\r\nAnn,12\r\n", true,
       {{"Ann", "12"}}, {"Name", "Amount"}},
      {"blank lines are skipped", "Ann,1\n\n\nBob,2\n", false, {{"Ann", "1"}, {"Bob", "2"}}, {}},
      {"UTF-8 letters become code page 437", "Caf\xC3\xA9,\xC2\xBD\n", false,
       {{"Caf\x82", "\xAB"}}, {}},
      {"\u00df is written ss (its code is a printer-code marker)",
       "Name,Stra\xC3\x9F" "e\nWei\xC3\x9F KG,1\n", true, {{"Weiss KG", "1"}}, {"Name", "Strasse"}},
      {"empty values", "a,,c\n", false, {{"a", "", "c"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFile data;
    std::string error;
    // ASSERT leaves the whole test at the first input that fails to parse, since the comparisons
    // below would then only add noise.
    ASSERT_TRUE(ParseDataFile(c.bytes, c.header, data, error)) << error;
    EXPECT_EQ(data.records, c.records);
    EXPECT_EQ(data.columnNames, c.names);
  }
}

// Messages are compared in full, so rewording one in the parser means changing it here too.
// Records and values count from 1: a bad character in the second value of the second line is
// "record 2, value 2".
TEST(DataFileTest, RefusesWhatCannotFillAForm) {
  struct Case {
    const char* name;
    std::string bytes;
    bool header;
    std::string error;
  };
  // The last two cases also fix how text is split. A line break inside quotes stays in the value
  // and is refused there instead of starting a new record, and a tab is no delimiter, so "a\tb" is
  // one value.
  const Case cases[] = {
      {"empty file", "", false, "the data file holds no records"},
      {"only blank lines", "\r\n\n", false, "the data file holds no records"},
      {"only the header", "Name,Amount\n", true, "the data file holds column names but no records"},
      {"a character code page 437 lacks", "Ann,12\nBob,\xE2\x82\xAC" "5\n", false,
       "record 2, value 2: '\xE2\x82\xAC' has no form in code page 437"},
      {"bytes that are no UTF-8", "Ann,\xFF\n", false, "record 1, value 2: is not UTF-8 text"},
      {"a line break inside a quoted value", "\"two\nlines\",x\n", false,
       "record 1, value 1: holds a control character (code 10); a field takes one line of text"},
      {"a tab", "a\tb\n", false,
       "record 1, value 1: holds a control character (code 9); a field takes one line of text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFile data;
    std::string error;
    EXPECT_FALSE(ParseDataFile(c.bytes, c.header, data, error));
    EXPECT_EQ(error, c.error);
  }
  DataFile data;
  std::string error;
  EXPECT_FALSE(ParseDataFile("Ann,\"open quote\n", false, data, error));
  // rfind with start position 0 can match only at the front, which makes this a "starts with"
  // check. It ties down where the error is reported and leaves the rest of the wording free.
  EXPECT_EQ(error.rfind("record 1: ", 0), 0u) << error;
}

// The PC symbols among the control codes (and the house, 127) would reach
// the printer as the control bytes themselves: a carriage return, a line
// feed, an escape that starts a printer command. A value holding one is
// refused, as a raw control byte is.
TEST(DataFileTest, RefusesCharactersThatAreControlBytesInPrint) {
  struct Case {
    const char* name;
    std::string utf8;
    // The byte the symbol has in code page 437, which the message gives in decimal.
    int code;
  } cases[] = {
      {"note, a carriage return", "\xE2\x99\xAA", 13},
      {"inverse circle, a line feed", "\xE2\x97\x99", 10},
      {"left arrow, an escape", "\xE2\x86\x90", 27},
      {"smiling face, code 1", "\xE2\x98\xBA", 1},
      {"down triangle, code 31", "\xE2\x96\xBC", 31},
      {"house, code 127", "\xE2\x8C\x82", 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFile data;
    std::string error;
    // The symbol sits between letters in the second record, so the message has to find it there
    // and quote it alone, not the whole value.
    EXPECT_FALSE(ParseDataFile("Ann,1\nAB" + c.utf8 + "C,2\n", false, data, error));
    EXPECT_EQ(error, "record 2, value 1: '" + c.utf8 + "' is the control character " +
                         std::to_string(c.code) + " in printer output; it would not print as itself");
  }
  // The column names follow the same rule.
  DataFile data;
  std::string error;
  // The record "Ann" is valid, so the refusal can only come from the header row, which is reported
  // as "the column names" in place of a record number.
  EXPECT_FALSE(ParseDataFile("Na\xE2\x86\x90me\nAnn\n", true, data, error));
  EXPECT_EQ(error.rfind("the column names, value 1: ", 0), 0u) << error;
}

// Messages quote at most 60 characters of a bad value, with what does not
// print shown as escapes, and "…" when the value was cut.
TEST(DataFileTest, MessagesQuoteBadValuesShortAndPrintable) {
  std::vector<DataField> fields(1);
  fields[0].width = 10;
  fields[0].name = "Name";
  DataFile data;
  // Filling the records directly bypasses ParseDataFile, so only CheckRecords is at work here.
  data.records = {{std::string(15000, 'x')}};
  std::string error;
  EXPECT_FALSE(CheckRecords(data, fields, error));
  // The count is that of the whole value, 15000, although only 60 characters are quoted; the
  // ellipsis stands inside the closing quote.
  EXPECT_EQ(error, "record 1, value 1 \u2192 field Name (text, 10 wide): '" + std::string(60, 'x') +
                       "\xE2\x80\xA6' has 15000 characters, but the field holds 10");

  // A direction control that has no code page 437 form is named as an escape.
  EXPECT_FALSE(ParseDataFile("a\xE2\x80\xAE" "b\n", false, data, error));
  // U+202E printed raw would reverse the display of the text after it. The variable still holds
  // the previous message, so equality also requires that it is replaced, not appended to.
  EXPECT_EQ(error, "record 1, value 1: '\\u202e' has no form in code page 437");
}

TEST(QuotedForMessageTest, EscapesWhatDoesNotPrint) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"plain", "plain"},
      {"AB\rC\nD\x1b" "K", "AB\\x0dC\\x0aD\\x1bK"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"bad \xFF byte", "bad \\xff byte"},
      {"\xC2\x9B" "csi", "\\x9bcsi"},
      {"rtl\xE2\x80\x8F" "mark", "rtl\\u200fmark"},
      {std::string(59, 'a') + "\xC3\xA9", std::string(59, 'a') + "\xC3\xA9"},
      {std::string(60, 'a') + "b", std::string(60, 'a') + "\xE2\x80\xA6"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownForMessage(c.text), c.shown) << c.text;
  EXPECT_EQ(QuotedForMessage("x"), "'x'");
}

TEST(DataFileTest, RecordsAreCheckedAgainstTheFields) {
  std::vector<DataField> fields(2);
  // Members are set by position, so reordering DataField would silently change these fields. The
  // messages below describe them as "text, 10 wide" and "numbers only, right-justified, 6 wide".
  fields[0] = {10, false, false, "Name", 1, 1};
  fields[1] = {6, true, true, "Amount", 2, 1};
  struct Case {
    const char* name;
    Records records;
    std::string error;  // empty: accepted
  };
  // Value n is checked against field n. "$1,234" exactly fills the six columns, and "$1,2.5" is
  // also six long, so only its comma can be at fault. Values past the last field pass only when
  // empty. Records hold code page 437 and messages UTF-8, hence E1 in and C3 9F out; the café name
  // counts 14 characters, though its UTF-8 form takes 15 bytes.
  const Case cases[] = {
      {"fits", {{"Ann", "$1,234"}, {"Bob", "-3E2"}}, ""},
      {"a comma that groups no thousands", {{"Ann", "$1,2.5"}},
       "record 1, value 2 \u2192 field Amount (numbers only, right-justified, 6 wide): '$1,2.5' "
       "cannot be read: \",\" separates thousands, and numbers are written 1,234.50"},
      {"fewer values than fields", {{"Ann"}}, ""},
      {"empty values past the last field", {{"Ann", "1", "", ""}}, ""},
      {"more values than fields", {{"Ann", "1"}, {"Bob", "2", "x"}},
       "record 2, value 3: the record has 3 values, but the form has 2 fields"},
      {"a letter in a numbers-only field", {{"Ann", "12a"}},
       "record 1, value 2 \u2192 field Amount (numbers only, right-justified, 6 wide): '12a' is "
       "not a number"},
      {"a blank in a numbers-only field", {{"Ann", "1 2"}},
       "record 1, value 2 \u2192 field Amount (numbers only, right-justified, 6 wide): '1 2' is "
       "not a number"},
      {"wider than its field", {{"Ann", "1"}, {"Bartholomew", "2"}},
       "record 2, value 1 \u2192 field Name (text, 10 wide): 'Bartholomew' has 11 characters, "
       "but the field holds 10"},
      {"a letter that marks a printer code in a form", {{"Stra\xE1" "e", "1"}},
       "record 1, value 1 \u2192 field Name (text, 10 wide): '\xC3\x9F' marks a printer "
       "instruction in a form; it would not print as itself"},
      {"the field placeholder", {{"a\xFA" "b", "1"}},
       "record 1, value 1 \u2192 field Name (text, 10 wide): '\xC2\xB7' marks a printer "
       "instruction in a form; it would not print as itself"},
      {"accented letters are named as they read", {{"Caf\x82 Noir & Co", "1"}},
       "record 1, value 1 \u2192 field Name (text, 10 wide): 'Caf\xC3\xA9 Noir & Co' has 14 "
       "characters, but the field holds 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFile data;
    data.records = c.records;
    std::string error;
    // An empty expected message doubles as "accepted", so the next line also checks that success
    // leaves the error text empty.
    EXPECT_EQ(CheckRecords(data, fields, error), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
