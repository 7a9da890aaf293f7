// --print against F6: for each printer kind and each choice the command
// line offers, the bytes the built program writes equal those F6 writes for
// the same form, the same printer-codes file and the same answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/print_command.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "dialogs/dialog.h"
#include "editor/main_loop.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "run_program.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// The printer-codes file with entry 1 (code 224) and entry 21 (code 14).
std::string PrinterCodesFile() {
  // Two blocks of equal layout, zero-filled: block 0 takes the names, block 1 the printer codes.
  // Each entry has ten bytes after the first 32, so entry 21 starts at 32 + 20 * 10 = 232 in its
  // block.
  std::string bytes(2 * kPrinterCodeBlockSize, '\0');
  auto put = [&](int block, int entry, const std::string& text) {
    // Overwrites exactly as many bytes as the text has, so the size of the file stays fixed. A
    // text over ten bytes would run into the next entry.
    bytes.replace(static_cast<size_t>(block * kPrinterCodeBlockSize + 32 + (entry - 1) * 10), text.size(), text);
  };
  put(0, 1, "Bold on");
  put(1, 1, "\x1B(s3B");
  put(0, 21, "Small");
  put(1, 21, "\x1B(s16H");
  return bytes;
}

// A form of `cols` columns: a box with a tee, a field placeholder with its
// kind letters, printer codes, a shaded area, a formula result.
std::string FormBytes(int cols) {
  // Works on the global form, so a caller finds it overwritten afterwards; PrintedByF6 loads its
  // form from the file again.
  InitEditorState();
  form.FormRows = 8;
  form.FormCols = cols;
  // The literal is split before "bold" because b is a hex digit and would otherwise be read as
  // part of the \xE0 escape.
  PutGridText(form.FormGrid, 1, 1, "\xDA\xC4\xC4\xC2\xC4\xBF Invoice \xE0" "bold");
  PutGridText(form.FormGrid, 2, 1, "\xB3No\xB3\xFA" "N\xB3 Name: \xFA\xFA\xFA\xFA\xFA\xFA \x0E" "small");
  PutGridText(form.FormGrid, 3, 1, "\xC0\xC4\xC4\xC1\xC4\xD9  \xF7\xB1\xB1\xB1\xF7 \xFB");
  PutGridText(form.FormGrid, 4, 1, "Amount   12.50");
  PutGridText(form.FormGrid, 5, 1, "Total    12.50");
  // Column 100 exists only in the wide form; this text makes a cut at 80 columns show up in the
  // bytes.
  if (cols > 80) PutGridText(form.FormGrid, 6, 100, "far right \xC4\xC4\xC4\xB4");
  // The triples 5, 10, 14 and 4, 10, 14 match the row and the columns of the two amounts: label
  // and blanks fill columns 1 to 9, so "12.50" stands in 10 to 14. Formulas are stored from index
  // 1, hence the count of 1.
  form.FormulaTable[1] = test::MakeFormula("Total", '+', '$', 2, {5, 10, 14, 4, 10, 14, 0, 0, 0});
  form.FormulaCount = 1;
  return FormFileBytes();
}

class PrintCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scratch directory serves both sides: it is SettingsDir for F6 in this process and the
    // working directory of the program run, so both print from the same files.
    test::WriteFile(scratch.path / kPrinterCodesFileName, PrinterCodesFile());
    test::WriteFile(scratch.path / "NARROW.CKF", FormBytes(80));
    test::WriteFile(scratch.path / "WIDE.CKF", FormBytes(132));
    savedSettingsDir = SettingsDir;
    SettingsDir = scratch.path.string();
  }
  void TearDown() override {
    // SettingsDir and the environment belong to the whole process and would otherwise carry over
    // into later tests, also after a failed assertion.
    SettingsDir = savedSettingsDir;
    unsetenv("COBALT_LPT1");
    unsetenv("COBALT_LPT2");
    SetPrinterStatusForTest(nullptr);
  }

  // What F6 writes for the form file `name` with the dialog answers given:
  // copies, printer 0..4, port, overlay, dot, and the keys after the
  // options dialog (landscape, page length, alignment).
  std::string PrintedByF6(const std::string& name, const std::string& copies, int printer, int port,
                          bool overlay, bool dot, const std::vector<int>& keys,
                          const std::string& pageLength = "&l66P") {
    MemoryBackend mb;
    ScopedBackend use{&mb};
    ResetConsole();
    InitEditorState();
    LoadSettings();
    EXPECT_TRUE(LoadFormFromPath((scratch.path / name).string()));
    ed.LaserPageLength = pageLength;
    const fs::path out = scratch.path / "f6.out";
    fs::remove(out);
    setenv(port == 2 ? "COBALT_LPT2" : "COBALT_LPT1", out.c_str(), 1);
    PrintOptionValues.assign(21, std::string());
    PrintOptionValues[4] = copies;
    PrintOptionValues[6 + printer] = RadioMark;
    PrintOptionValues[13 + port] = RadioMark;
    if (overlay) PrintOptionValues[18] = CheckMark;
    if (dot) PrintOptionValues[19] = CheckMark;
    for (int i = 0; i < 6; ++i) mb.Key(key::Enter);
    for (int k : keys) mb.Key(k);
    try {
      PrintForm();
    } catch (const ScriptEnd&) {
      ADD_FAILURE() << "F6 waited for more keys";
    }
    EXPECT_TRUE(mb.ScriptDone());
    unsetenv("COBALT_LPT1");
    unsetenv("COBALT_LPT2");
    return test::ReadFile(out);
  }

  test::ScratchDir scratch{"print_command_line"};
  std::string savedSettingsDir;
};

TEST_F(PrintCommandLineTest, SameBytesAsF6) {
  const int OK = key::Enter;
  const std::vector<int> no = {key::Tab, key::Tab, key::Enter};  // the landscape question's No
  const std::vector<int> landscape = {OK, OK, OK};                // OK, then the page length's OK
  // Each case states the same choices twice, as program arguments and as dialog answers, and the
  // two must agree. Printer 0 is the laser, which is also the program's default, then lq, fx, asis
  // and translate.
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after --print FORM
    std::string form, copies;
    int printer;
    bool overlay, dot;
    std::vector<int> keys;
    std::string pageLength = "&l66P";
  };
  // The keys depend on the questions F6 asks. Only the wide laser cases answer the landscape
  // question, and the dot adds one OK: one key for the narrow LQ, four instead of three for the
  // wide laser. --overlay-dot alone stands for both overlay and dot.
  const Case cases[] = {
      {"laser, all defaults", {}, "NARROW.CKF", "1", 0, false, false, {}},
      {"laser, 3 copies", {"--copies", "3"}, "NARROW.CKF", "3", 0, false, false, {}},
      {"Epson LQ", {"--printer", "lq"}, "NARROW.CKF", "1", 1, false, false, {}},
      {"Epson FX, 2 copies", {"--printer", "fx", "--copies", "2"}, "NARROW.CKF", "2", 2, false, false, {}},
      {"as-is", {"--printer", "asis"}, "NARROW.CKF", "1", 3, false, false, {}},
      {"translate", {"--printer", "translate"}, "NARROW.CKF", "1", 4, false, false, {}},
      {"laser overlay", {"--overlay"}, "NARROW.CKF", "1", 0, true, false, {}},
      {"LQ overlay with the dot", {"--printer", "lq", "--overlay-dot"}, "NARROW.CKF", "1", 1, true, true, {OK}},
      {"translate overlay, 2 copies", {"--printer", "translate", "--overlay", "--copies", "2"},
       "NARROW.CKF", "2", 4, true, false, {}},
      {"wide laser in portrait", {}, "WIDE.CKF", "1", 0, false, false, no},
      {"wide laser in landscape", {"--landscape"}, "WIDE.CKF", "1", 0, false, false, landscape},
      {"wide laser in landscape on legal paper", {"--landscape", "--page-length", "&l84P"},
       "WIDE.CKF", "1", 0, false, false, landscape, "&l84P"},
      {"wide laser, landscape overlay with the dot", {"--landscape", "--overlay-dot", "--copies", "2"},
       "WIDE.CKF", "2", 0, true, true, {OK, OK, OK, OK}},
      {"wide Epson FX", {"--printer", "fx"}, "WIDE.CKF", "1", 2, false, false, {}},
      {"wide as-is", {"--printer", "asis"}, "WIDE.CKF", "1", 3, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f6 = PrintedByF6(c.form, c.copies, c.printer, 1, c.overlay, c.dot, c.keys, c.pageLength);
    // Without this, two empty outputs would compare as equal.
    ASSERT_FALSE(f6.empty());
    std::vector<std::string> args = {"--print", c.form};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--output", "cli.out"});
    test::RunResult r = test::RunBinary(args, scratch.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(test::ReadFile(scratch.path / "cli.out"), f6);
  }
}

// The port targets: the default LPT1.PRN file, a port mapped by its
// environment variable, standard output, and a command's input.
TEST_F(PrintCommandLineTest, PortsAndTargets) {
  // Printed through port 2 and then compared with every target, so the port must not influence the
  // bytes. The call also clears its port variable again before the runs below.
  const std::string f6 = PrintedByF6("NARROW.CKF", "1", 3, 2, false, false, {});
  ASSERT_FALSE(f6.empty());
  const std::vector<std::string> asIs = {"--print", "NARROW.CKF", "--printer", "asis"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = asIs;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };

  // With neither --port nor --output, the bytes go to LPT1.PRN in the working directory.
  test::RunResult r = test::RunBinary(asIs, scratch.path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(scratch.path / "LPT1.PRN"), f6);

  const std::string lpt2 = (scratch.path / "mapped.out").string();
  r = test::RunBinary(with({"--port", "2"}), scratch.path, {"COBALT_LPT2=" + lpt2});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(lpt2), f6);

  // A dash sends the bytes to standard output, where any message would break the comparison.
  r = test::RunBinary(with({"--output", "-"}), scratch.path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, f6);

  // A leading bar makes the value a command that reads the printed bytes.
  r = test::RunBinary(with({"--port", "3"}), scratch.path, {"COBALT_LPT3=|cat > piped.out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(scratch.path / "piped.out"), f6);

  // A command that fails is a failure; so is a device that is not there.
  r = test::RunBinary(with({"--port", "3"}), scratch.path, {"COBALT_LPT3=|cat > /dev/null; exit 1"});
  // cat takes all the input, so the failure comes from the exit status alone.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("failed with exit status 1"), std::string::npos) << r.err;
  r = test::RunBinary(with({"--port", "2"}), scratch.path, {"COBALT_LPT2=/dev/cobalt-lp9"});
  // A missing name under /dev is an error, whereas mapped.out above was simply created.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/cobalt-lp9: no such device"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// The refusals of --print and what it says beside a job: an overlay with
// nothing to print for every printer kind, a paper too narrow for the form
// unless --fit scales the page down, and rows in the printer's margin.
TEST_F(PrintCommandLineTest, RefusalsAndNotices) {
  // A text form of rules and text only: no field, result or printer code.
  std::string box = "\xDA" + std::string(60, '\xC4') + "\xBF\n\xB3" + std::string(60, ' ') +
                    "\xB3\n\xC0" + std::string(60, '\xC4') + "\xD9\n";
  test::WriteFile(scratch.path / "box.txt", box);
  for (const char* kind : {"laser", "lq", "fx", "asis", "translate", "pdf", "png"}) {
    SCOPED_TRACE(kind);
    fs::remove(scratch.path / "out");
    for (const char* overlay : {"--overlay", "--overlay-dot"}) {
      const test::RunResult r = test::RunBinary(
          {"--print", "box.txt", "--printer", kind, overlay, "--output", "out"}, scratch.path);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "cobalt-k: box.txt: Nothing to print\n");
      EXPECT_FALSE(fs::exists(scratch.path / "out"));
    }
  }

  // 62 columns on A5, whose logical page holds 53.
  for (const char* kind : {"pdf", "png"}) {
    SCOPED_TRACE(kind);
    test::RunResult r = test::RunBinary({"--print", "box.txt", "--printer", kind, "--output", "out"},
                                        scratch.path, {"PAPERSIZE=a5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "cobalt-k: box.txt: A5 paper is too narrow for the form: 53 of its 62 columns fit "
              "across it (--fit scales the page down to fit)\n");
    EXPECT_FALSE(fs::exists(scratch.path / "out"));
    r = test::RunBinary({"--print", "box.txt", "--printer", kind, "--fit", "--output", "out"},
                        scratch.path, {"PAPERSIZE=a5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(scratch.path / "out"));
    fs::remove(scratch.path / "out");
  }
  const test::RunResult fits = test::RunBinary(
      {"--print", "box.txt", "--printer", "pdf", "--paper", "letter", "--output", "out.pdf"},
      scratch.path, {"PAPERSIZE=a5"});
  EXPECT_EQ(fits.status, 0) << "--paper names the paper: " << fits.err;
  EXPECT_NE(test::RunTool("pdfinfo '" + (scratch.path / "out.pdf").string() + "'").find("612 x 792"),
            std::string::npos);
  EXPECT_EQ(test::RunBinary({"--print", "box.txt", "--printer", "laser", "--fit"}, scratch.path).status,
            2);

  // 125 rows: rows 63 and 64 print at the bottom of page 1 and the top of
  // page 2 of letter paper, within 1/6 inch of its edges.
  std::string rows;
  for (int r = 1; r <= 125; ++r) rows += "Row " + std::to_string(r) + "\n";
  test::WriteFile(scratch.path / "long.txt", rows);
  for (const char* kind : {"laser", "pdf", "png"}) {
    SCOPED_TRACE(kind);
    const test::RunResult r = test::RunBinary(
        {"--print", "long.txt", "--printer", kind, "--output", "long.out"}, scratch.path,
        {"PAPERSIZE=letter"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "cobalt-k: long.txt: Rows 63 to 64 fall into the printer's margin on Letter\n");
  }
}

}  // namespace
