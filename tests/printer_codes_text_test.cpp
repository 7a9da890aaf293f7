// The printer-codes file as text: its fields written as lines, lines read
// back into the file's two blocks, the mistakes a text can hold, and the
// --printer-codes command of the built program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/program_state.h"
#include "model/printer_codes_text.h"
#include "model/settings.h"
#include "run_program.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// A text with the title and `entries` (the rest of the 30 empty).
std::string CodesText(const std::vector<std::string>& entries) {
  std::string text = "title = Office laser codes\n";
  for (size_t i = 0; i < 30; ++i) text += i < entries.size() ? entries[i] + "\n" : " = \n";
  return text;
}

// A text file becomes the two blocks: descriptions in the first, the codes
// with their escapes turned into bytes in the second; printing then sends
// those bytes, and the file written out as text reads back the same.
TEST(PrinterCodesText, TextToFileAndBack) {
  const std::string text = "# my laser\n"
                           "title = Office laser codes = Laser\n"
                           "heading = Key = Codes\n"
                           "\n" +
                           CodesText({"Bold on = \\e(s3B", "Bold off=\\e(s0B  ", "Caf\xC3\xA9 = \\x0F\\\\",
                                      "Tab = \\E&a+8C"})
                               .substr(std::string("title = Office laser codes\n").size());
  std::string file, error;
  ASSERT_TRUE(PrinterCodesFromText(text, file, error)) << error;
  ASSERT_EQ(file.size(), 1024u);
  EXPECT_EQ(file.substr(1, 21), "Office laser codes   ");
  EXPECT_EQ(file.substr(512 + 1, 21), "Laser" + std::string(16, ' '));
  EXPECT_EQ(file.substr(22, 10), "Key       ");
  EXPECT_EQ(file.substr(32, 10), "Bold on   ");
  EXPECT_EQ(file.substr(512 + 32, 10), "\x1B(s3B     ");
  EXPECT_EQ(file.substr(42, 10), "Bold off  ");
  EXPECT_EQ(file.substr(52, 10), "Caf\x82      ");  // code page 437
  EXPECT_EQ(file.substr(512 + 52, 10), "\x0F\\        ");

  LoadPrinterCodes(file);
  EXPECT_EQ(PrinterCodeTable[2].substr(0, 10), "\x1B(s0B     ");
  EXPECT_EQ(PrinterCodeTable[4].substr(0, 10), "\x1B&a+8C    ");
  ResetPrinterCodes();

  const std::string written = PrinterCodesText(file);
  EXPECT_NE(written.find("title = Office laser codes = Laser\n"), std::string::npos);
  EXPECT_NE(written.find("# Alt-1\nBold on = \\e(s3B\n"), std::string::npos) << written;
  EXPECT_NE(written.find("# Alt-3\nCaf\xC3\xA9 = \\x0F\\\\\n"), std::string::npos) << written;
  EXPECT_NE(written.find("# Alt-0\n"), std::string::npos);
  EXPECT_NE(written.find("# Alt-F10\n"), std::string::npos);
  EXPECT_NE(written.find("# Shift-F10\n = \n"), std::string::npos);
  std::string again;
  ASSERT_TRUE(PrinterCodesFromText(written, again, error)) << error;
  EXPECT_EQ(again, file);
  EXPECT_EQ(PrinterCodesText(again), written);

  // A file of other bytes (NUL padding, a short file) reads as its fields.
  std::string old(600, '\0');
  old.replace(32, 4, "Bold");
  old.replace(512 + 32, 5, "\x1B(s3B");
  EXPECT_NE(PrinterCodesText(old).find("# Alt-1\nBold = \\e(s3B\n"), std::string::npos);
}

// Mistakes name their line and leave the file as it was.
TEST(PrinterCodesText, MistakesNameTheLine) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {CodesText({"Bold on \\e(s3B"}), "line 2: no \"=\" between the description and the codes"},
      {CodesText({"Bold on = \\q"}), "line 2: \"\\q\" is no escape"},
      {CodesText({"Bold on = \\x4"}), "line 2: \"\\x\" is no escape"},
      {CodesText({"Much too long = x"}), "line 2: the description holds more than 10 characters"},
      {CodesText({"Legal = \\e&l1O\\e&l84P"}), "line 2: the codes take 11 bytes; an entry holds at most 10"},
      {CodesText({"\xFF\xFE = x"}), "line 2: the description is not UTF-8 text"},
      {"title = A title much longer than allowed\n" + CodesText({}).substr(27),
       "line 1: the title holds more than 21 characters"},
      {CodesText({}) + "Extra = x\n", "line 32: a code past the 30th"},
      {"title = T\nBold = x\n", "the text holds 1 code; the file needs all 30"},
      {"", "the text holds 0 codes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::string file = "before", error;
    EXPECT_FALSE(PrinterCodesFromText(c.text, file, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(file, "before");
  }
}

// The command: a text file writes CB-Ptr.Xfg in the current directory, "-"
// prints the current one as text, which writes the same file again.
TEST(PrinterCodesCommand, WritesAndPrintsTheFile) {
  test::ScratchDir scratch{"printer_codes"};
  const fs::path dir = scratch.path;
  test::WriteFile(dir / "codes.txt", CodesText({"Bold on = \\e(s3B", "Bold off = \\e(s0B"}));
  test::RunResult none = test::RunBinary({"--printer-codes", "-"}, dir);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("CB-Ptr.Xfg: no printer-codes file"), std::string::npos) << none.err;

  test::RunResult made = test::RunBinary({"--printer-codes", "codes.txt"}, dir);
  EXPECT_EQ(made.status, 0) << made.err;
  const std::string file = test::ReadFile(dir / kPrinterCodesFileName);
  ASSERT_EQ(file.size(), 1024u);
  EXPECT_EQ(file.substr(512 + 42, 5), "\x1B(s0B");

  test::RunResult shown = test::RunBinary({"--printer-codes", "-"}, dir);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("# Alt-2\nBold off = \\e(s0B\n"), std::string::npos) << shown.out;
  test::WriteFile(dir / "again.txt", shown.out);
  fs::remove(dir / kPrinterCodesFileName);
  EXPECT_EQ(test::RunBinary({"--printer-codes", "again.txt"}, dir).status, 0);
  EXPECT_EQ(test::ReadFile(dir / kPrinterCodesFileName), file);

  // A bad text or a missing file writes nothing; the usage mistakes exit 2.
  test::WriteFile(dir / "bad.txt", "title = x\n");
  test::RunResult bad = test::RunBinary({"--printer-codes", "bad.txt"}, dir);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.txt: the text holds 0 codes"), std::string::npos) << bad.err;
  EXPECT_EQ(test::RunBinary({"--printer-codes", "missing.txt"}, dir).status, 1);
  EXPECT_EQ(test::ReadFile(dir / kPrinterCodesFileName), file);
  EXPECT_EQ(test::RunBinary({"--printer-codes", "codes.txt", "INVOICE.CKF"}, dir).status, 2);
  EXPECT_EQ(test::RunBinary({"--print", "INVOICE.CKF", "--printer-codes", "-"}, dir).status, 2);
}

}  // namespace
