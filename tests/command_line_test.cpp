// The command line: the options read into their struct, the form argument's
// checks, the built program run with a table of command lines (exit status
// and output), the print job's targets, the editor started on a form that
// does not exist yet, --preview against the preview's own picture, and the
// PDF and PNG kinds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "commands/preview.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "editor/batch_commands.h"
#include "editor/command_line.h"
#include "editor/main_loop.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "print/print_core.h"
#include "run_program.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// A small form file: a box, a field, a printer-code marker, two rows.
std::string SmallFormBytes() {
  // FormFileBytes takes no argument and serialises the global form, so the state is reset before
  // the form is built. Each call therefore replaces whatever form the test process held until
  // then.
  InitEditorState();
  form.FormRows = 3;
  form.FormCols = 80;
  // The first row holds the top of the box, the text "Name:" and a field of four \xFA bytes. The
  // PDF test looks for "Name:" again in the text it extracts.
  PutGridText(form.FormGrid, 1, 1, "\xDA\xC4\xC4\xBF Name: \xFA\xFA\xFA\xFA");
  // The byte \xE0 is character 224, the marker that RefusedSettingsFilesAreSaid ties to a
  // printer-code entry. Without it that test could not tell used codes from ignored ones. The
  // third of the three rows stays empty.
  PutGridText(form.FormGrid, 2, 1, "\xC0\xC4\xC4\xD9 \xE0 end");
  return FormFileBytes();
}

// ---- reading the options -----------------------------------------------------

TEST(CommandLineParse, OptionsAndTheirValues) {
  // Rows are filled by position, so the order of these members must match the tables. Every row
  // states all the print settings, which means the defaults 'L', one copy, port 1 and no overlay
  // are checked beside whichever option is being tried.
  struct Case {
    std::vector<std::string> args;
    ProgramAction action;
    std::string form;
    char kind;
    // The overlay is 1 for --overlay, -1 for --overlay-dot and 0 when neither is given.
    int copies, port, overlay;
    bool landscape;
    // The expected code is the normalised one: "&l84P  " loses its trailing blanks, while paper
    // names are matched without regard to case and become codes, so Legal gives &l84P and a4 gives
    // &l70P.
    std::string pageLength, output;
  };
  // Arguments take effect from left to right. --help ends the reading before --bogus is seen, "x"
  // is kept as the form although -V follows it, and "--" makes the next argument a form name even
  // though it starts with hyphens.
  const Case cases[] = {
      {{}, ProgramAction::Edit, "", 'L', 1, 1, 0, false, "&l66P", ""},
      {{"inv.ckf", "/M"}, ProgramAction::Edit, "inv.ckf", 'L', 1, 1, 0, false, "&l66P", ""},
      {{"--print", "a.ckf"}, ProgramAction::Print, "a.ckf", 'L', 1, 1, 0, false, "&l66P", ""},
      {{"--print=a.ckf", "--printer", "LQ", "--copies=3", "--overlay-dot", "--port", "3"},
       ProgramAction::Print, "a.ckf", 'Q', 3, 3, -1, false, "&l66P", ""},
      {{"--printer", "fx", "--overlay", "--print", "a", "--output", "|lp -d x"},
       ProgramAction::Print, "a", 'F', 1, 1, 1, false, "&l66P", "|lp -d x"},
      {{"--print", "w.ckf", "--landscape", "--page-length", "&l84P  ", "--output", "-"},
       ProgramAction::Print, "w.ckf", 'L', 1, 1, 0, true, "&l84P", "-"},
      {{"--print", "w.ckf", "--landscape", "--page-length", "Legal"},
       ProgramAction::Print, "w.ckf", 'L', 1, 1, 0, true, "&l84P", ""},
      {{"--print", "w.ckf", "--landscape", "--page-length", "a4"},
       ProgramAction::Print, "w.ckf", 'L', 1, 1, 0, true, "&l70P", ""},
      {{"--print", "a", "--printer", "asis"}, ProgramAction::Print, "a", 'O', 1, 1, 0, false, "&l66P", ""},
      {{"--print", "a", "--printer", "translate", "--copies", "99"},
       ProgramAction::Print, "a", 'T', 99, 1, 0, false, "&l66P", ""},
      {{"--", "--odd-name.ckf"}, ProgramAction::Edit, "--odd-name.ckf", 'L', 1, 1, 0, false, "&l66P", ""},
      {{"--help", "--bogus"}, ProgramAction::Help, "", 'L', 1, 1, 0, false, "&l66P", ""},
      {{"x", "-V"}, ProgramAction::Version, "x", 'L', 1, 1, 0, false, "&l66P", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CommandLine line = ParseCommandLine(c.args);
    // The parser's own error text is streamed out, so a row that is wrongly turned down shows the
    // reason and not just two differing action values.
    EXPECT_EQ(line.action, c.action) << line.error;
    EXPECT_EQ(line.form, c.form);
    EXPECT_EQ(line.print.printerKind, c.kind);
    EXPECT_EQ(line.print.copies, c.copies);
    EXPECT_EQ(line.print.port, c.port);
    EXPECT_EQ(line.print.overlayMode, c.overlay);
    EXPECT_EQ(line.print.landscape, c.landscape);
    EXPECT_EQ(line.print.pageLengthCode, c.pageLength);
    EXPECT_EQ(line.print.output, c.output);
  }
  CommandLine preview = ParseCommandLine({"--preview", "f.ckf", "--png", "o.png", "--page", "2"});
  EXPECT_EQ(preview.action, ProgramAction::Preview);
  EXPECT_EQ(preview.png, "o.png");
  EXPECT_EQ(preview.page, 2);
  EXPECT_TRUE(ParseCommandLine({"/M"}).monochrome);
  // --ascii changes how the editor runs and not what is run, so the action stays Edit and the form
  // name is still taken.
  const CommandLine ascii = ParseCommandLine({"--ascii", "f.ckf"});
  EXPECT_TRUE(ascii.ascii);
  EXPECT_EQ(ascii.action, ProgramAction::Edit);
  EXPECT_EQ(ascii.form, "f.ckf");

  // The page kinds, their paper and resolution.
  CommandLine pdf = ParseCommandLine(
      {"--print", "w.ckf", "--printer", "PDF", "--paper", "A4", "--landscape", "--output", "w.pdf"});
  EXPECT_EQ(pdf.action, ProgramAction::Print) << pdf.error;
  EXPECT_EQ(pdf.print.printerKind, kPdfKind);
  EXPECT_EQ(pdf.print.paper, PaperChoice::A4);
  EXPECT_TRUE(pdf.print.landscape);
  // --landscape alone does not count as giving a page length. The flag stays false so that the
  // paper, here A4, can decide the length.
  EXPECT_FALSE(pdf.print.pageLengthGiven);
  CommandLine png = ParseCommandLine({"--print", "w", "--printer", "png", "--dpi", "300",
                                      "--output", "p.png", "--paper", "legal", "--mono", "--fit"});
  EXPECT_EQ(png.action, ProgramAction::Print) << png.error;
  EXPECT_EQ(png.print.printerKind, kPngKind);
  EXPECT_EQ(png.print.dpi, 300);
  EXPECT_EQ(png.print.paper, PaperChoice::Legal);
  EXPECT_TRUE(png.print.mono);
  EXPECT_TRUE(png.print.fit);
  EXPECT_FALSE(pdf.print.mono);
  EXPECT_FALSE(pdf.print.fit);
  // Without --dpi the resolution is 150. The accepted range, 10 to 600, is tested from outside by
  // the values 9 and 601 in the table of mistakes.
  EXPECT_EQ(ParseCommandLine({"--print", "w", "--printer", "png", "--output", "p.png"}).print.dpi,
            150);

  // --fill accepts the print options as well, so the same print settings are filled in beside the
  // data file and the header flag.
  CommandLine fill = ParseCommandLine({"--fill", "o.ckf", "--data", "d.csv", "--header",
                                       "--printer", "pdf", "--landscape", "--output", "x.pdf"});
  EXPECT_EQ(fill.action, ProgramAction::Fill) << fill.error;
  EXPECT_EQ(fill.form, "o.ckf");
  EXPECT_EQ(fill.data, "d.csv");
  EXPECT_TRUE(fill.header);
  EXPECT_EQ(fill.print.printerKind, 'P');
  EXPECT_TRUE(fill.print.landscape);
  EXPECT_EQ(fill.print.output, "x.pdf");
  // The values are joined with "=" here and --data comes before --fill. This shows that the check
  // for a missing data file has to wait until all arguments are read.
  fill = ParseCommandLine({"--data=d.csv", "--fill=o", "--copies", "2", "--printer", "fx"});
  EXPECT_EQ(fill.action, ProgramAction::Fill) << fill.error;
  EXPECT_FALSE(fill.header);
  EXPECT_EQ(fill.print.copies, 2);
  EXPECT_EQ(fill.print.printerKind, 'F');
}

TEST(CommandLineParse, MistakesAreUsageErrors) {
  // The error is a part of the message and not the whole of it, so wording around the tested part
  // can change without touching the table.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Limits are tried just outside their range: copies 0 and 100, page lengths &l0P and &l256P.
  // "2x" shows that a number must fill the whole value. The row with --bogus before --help is the
  // counterpart of the accepted --help --bogus, because the first of the two decides.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"a.ckf", "b.ckf"}, "only one form"},
      {{"a.ckf", "--print", "b.ckf"}, "only one form"},
      {{"--print", "a", "--preview", "b"}, "only one form"},
      {{"--print"}, "--print needs a value"},
      {{"--print", "a", "--printer", "inkjet"}, "unknown printer 'inkjet'"},
      {{"--print", "a", "--copies", "0"}, "1 to 99"},
      {{"--print", "a", "--copies", "100"}, "1 to 99"},
      {{"--print", "a", "--copies", "2x"}, "1 to 99"},
      {{"--print", "a", "--overlay", "--overlay-dot"}, "exclude each other"},
      {{"--print", "a", "--port", "4"}, "1, 2 or 3"},
      {{"--print", "a", "--port", "1", "--output", "x"}, "--port and --output"},
      {{"--print", "a", "--page-length", "&l84P"}, "goes with --landscape"},
      {{"--print", "a", "--landscape", "--page-length", "&l84P\x1b"}, "letter, legal or a4"},
      {{"--print", "a", "--landscape", "--page-length", "&l84P&l84P1"}, "letter, legal or a4"},
      {{"--print", "a", "--landscape", "--page-length", "legall"}, "&lNP (N lines, 1 to 255"},
      {{"--print", "a", "--landscape", "--page-length", "&l0P"}, "&lNP (N lines, 1 to 255"},
      {{"--print", "a", "--landscape", "--page-length", "&l256P"}, "&lNP (N lines, 1 to 255"},
      {{"--print", "a", "--printer", "fx", "--landscape"}, "for the laser printer"},
      {{"--print", "a", "--printer", "pdf"}, "--printer pdf needs --output"},
      {{"--print", "a", "--printer", "png", "--port", "2"}, "not a port"},
      {{"--print", "a", "--paper", "a4"}, "--paper is for --printer pdf or png"},
      {{"--print", "a", "--printer", "pdf", "--output", "x", "--paper", "a3"}, "letter, legal or a4"},
      {{"--print", "a", "--printer", "pdf", "--output", "x", "--dpi", "100"}, "--dpi is for --printer png"},
      {{"--print", "a", "--printer", "png", "--output", "x", "--dpi", "9"}, "from 10 to 600"},
      {{"--print", "a", "--printer", "png", "--output", "x", "--dpi", "601"}, "from 10 to 600"},
      {{"--dpi", "100"}, "--dpi is an option of --print"},
      {{"--print", "a", "--printer", "pdf", "--output", "x", "--mono"}, "--mono is for --printer png"},
      {{"--print", "a", "--printer", "lq", "--fit"}, "--fit is for --printer pdf or png"},
      {{"--print", "a", "--printer", "png", "--output", "x", "--fit=yes"}, "--fit takes no value"},
      {{"--print", "a", "--output="}, "--output needs a target"},
      {{"--copies", "3"}, "--copies is an option of --print"},
      {{"a", "--landscape"}, "--landscape is an option of --print"},
      {{"--print", "a", "--png", "x.png"}, "--png is an option of --preview"},
      {{"--preview", "a"}, "--preview needs --png"},
      {{"--preview", "a", "--png", "o.png", "--page", "0"}, "page number"},
      {{"--preview", "a", "--png", "o.png", "--copies", "2"}, "is an option of --print"},
      {{"--fill", "a"}, "--fill needs --data FILE.csv"},
      {{"--fill", "a", "--data="}, "--data needs a CSV file"},
      {{"--data", "d.csv"}, "--data is an option of --fill"},
      {{"--print", "a", "--header"}, "--header is an option of --fill"},
      {{"--fill", "a", "--data", "d", "--printer", "png", "--output", "p.png"},
       "--printer png is for --print"},
      {{"--fill", "a", "--data", "d", "--printer", "pdf"}, "--printer pdf needs --output"},
      {{"--fill", "a", "--data", "d", "--printer", "lq", "--landscape"}, "laser printer, pdf"},
      {{"--fill", "a", "--data", "d", "--header=yes"}, "--header takes no value"},
      {{"--fill", "a", "--print", "b"}, "only one form"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--bogus", "--help"}, "unknown option --bogus"},
      {{""}, "an empty form name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, ProgramAction::UsageError);
    // A find that fails returns npos, so this demands that the expected part occurs somewhere in
    // the message; the full message is printed when it does not.
    EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
  }
}

// ---- the form argument --------------------------------------------------------

class FormArgumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name is stored in capitals so that the lower-case arguments in the table can succeed
    // only through the case-blind search.
    test::WriteFile(scratch.path / "INVOICE.CKF", SmallFormBytes());
    test::WriteFile(scratch.path / "notes.txt", "line one\r\nline two\r\n");
    test::WriteFile(scratch.path / "empty.txt", "");
    // The explicit length of 10 is needed because a string built from the literal alone would stop
    // at the first NUL. The literal is split after \x7F because the E that follows is a hex digit
    // and would be read as part of the escape.
    test::WriteFile(scratch.path / "program", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10));
    // NUL bytes after the first block do not make a text file binary.
    test::WriteFile(scratch.path / "long.txt", std::string(5000, 'x') + std::string(1, '\0'));
    fs::create_directory(scratch.path / "forms");
    // A plain open of a pipe for reading waits until a writer comes. The check must therefore
    // learn the file's type without such an open, or this case would hang instead of failing.
    mkfifo((scratch.path / "fifo").c_str(), 0600);
  }
  std::string P(const std::string& name) { return (scratch.path / name).string(); }
  test::ScratchDir scratch{"form_argument"};
};

TEST_F(FormArgumentTest, KindsOfFiles) {
  struct Case {
    std::string argument;
    FormFileKind kind;
    // An empty name means that the name is not compared. An empty message matches whatever is
    // there, since find("") returns 0, so rows without a message do not prove that none was given.
    std::string name, message;
  };
  // A missing name without an extension gains one that follows its letters: letter gives
  // letter.ckf, while LETTER and the mixed Space Test get .CKF. A name with its own extension,
  // such as letter.frm, is left alone.
  const Case cases[] = {
      {P("INVOICE.CKF"), FormFileKind::Form, "INVOICE.CKF", ""},
      {P("invoice.ckf"), FormFileKind::Form, "INVOICE.CKF", ""},  // case-blind
      {P("invoice"), FormFileKind::Form, "INVOICE.CKF", ""},      // the form extension
      {P("notes.txt"), FormFileKind::Text, "notes.txt", ""},
      {P("empty.txt"), FormFileKind::Text, "empty.txt", ""},
      {P("long.txt"), FormFileKind::Text, "long.txt", ""},
      {P("letter"), FormFileKind::Missing, "letter.ckf", ""},
      {P("LETTER"), FormFileKind::Missing, "LETTER.CKF", ""},
      {P("letter.frm"), FormFileKind::Missing, "letter.frm", ""},
      {P("program"), FormFileKind::Refused, "", "neither a form file nor a text file"},
      {P("forms"), FormFileKind::Refused, "", "is a directory"},
      {P("forms/"), FormFileKind::Refused, "", "is a directory"},
      {P("fifo"), FormFileKind::Refused, "", "not a regular file"},
      {P("nodir/x.ckf"), FormFileKind::Refused, "", "does not exist"},
      {P("odd+name"), FormFileKind::Missing, "odd+name.ckf", ""},
      {P("Space Test"), FormFileKind::Missing, "Space Test.CKF", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    FormArgument a = CheckFormArgument(c.argument);
    EXPECT_EQ(a.kind, c.kind) << a.message;
    if (!c.name.empty()) {
      EXPECT_EQ(a.name, c.name);
    }
    if (c.kind != FormFileKind::Refused) {
      // The directory ends in a slash, so dir + name is a complete path. The editor start tests
      // below build their path in just that way.
      EXPECT_EQ(a.dir, scratch.path.string() + "/");
    }
    EXPECT_NE(a.message.find(c.message), std::string::npos) << a.message;
  }
}

// ---- the built program ----------------------------------------------------------

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(scratch.path / "INVOICE.CKF", SmallFormBytes());
    // The length 6 counts \x7F, the three letters and both NULs, which a string made from the bare
    // literal would lose.
    test::WriteFile(scratch.path / "program", std::string("\x7F" "ELF\0\0", 6));
    test::WriteFile(scratch.path / "empty.txt", "");
    // The first 100 bytes keep the start of the form file but not all the data it announces, which
    // brings out the "shorter than its header says" error.
    test::WriteFile(scratch.path / "CUT.CKF", SmallFormBytes().substr(0, 100));
    fs::create_directory(scratch.path / "forms");
  }
  // The program is run with this directory as its working directory, so the tables can use bare
  // names such as INVOICE.CKF and messages repeat them unchanged.
  test::ScratchDir scratch{"program"};
};

// Help and version need no terminal; mistakes give the usage and status 2;
// refused forms give status 1 before the terminal is looked at; failures of
// the script commands give status 1 and say why.
TEST_F(ProgramTest, CommandLinesAndTheirExitStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // parts the outputs must contain
  };
  // Status 2 is kept for mistakes in the command line itself, and status 1 for a well-formed
  // command that could not be carried out. An empty expected part matches any output. The
  // --landscape row fails because the small form has 80 columns and landscape asks for more than
  // 80.
  const Case cases[] = {
      {{"--help"}, 0, "--print FORM", ""},
      {{"-h"}, 0, "Exit status:", ""},
      {{"--version"}, 0, "cobalt-k 1.", ""},
      {{"--bogus"}, 2, "", "unknown option --bogus\nUsage: cobalt-k [/M] [--ascii] [FORM]"},
      {{"a.ckf", "b.ckf"}, 2, "", "only one form can be named"},
      {{"--print", "INVOICE.CKF", "--copies", "0"}, 2, "", "Usage:"},
      {{"forms"}, 1, "", "cobalt-k: forms: is a directory\n"},
      {{"/tmp/"}, 1, "", "is a directory"},
      {{"program"}, 1, "", "cobalt-k: program: is neither a form file nor a text file\n"},
      {{"nodir/x.ckf"}, 1, "", "the directory nodir/ does not exist"},
      // A form that is not there yet is accepted; the editor then needs a terminal.
      {{"letter"}, 1, "", "must be a terminal"},
      {{"INVOICE.CKF", "/M"}, 1, "", "must be a terminal"},
      {{"--print", "missing.ckf"}, 1, "", "missing.ckf: no such form file"},
      {{"--print", "program"}, 1, "", "neither a form file nor a text file"},
      {{"--print", "empty.txt"}, 1, "", "empty.txt: the file is empty"},
      {{"--print", "CUT.CKF"}, 1, "", "CUT.CKF: the file is shorter than its header says"},
      {{"--print", "INVOICE.CKF", "--output", "|exit 3"}, 1, "", "failed with exit status 3"},
      {{"--print", "INVOICE.CKF", "--output", "nodir/out.prn"}, 1, "", "nodir/out.prn: No such file"},
      {{"--print", "INVOICE.CKF", "--output", "forms"}, 1, "", "is a directory"},
      {{"--print", "INVOICE.CKF", "--output", "/dev/cobalt-no-such-printer"}, 1, "", "no such device"},
      {{"--print", "INVOICE.CKF", "--landscape"}, 1, "", "wider than 80 columns"},
      {{"--preview", "INVOICE.CKF", "--png", "p.png", "--page", "2"}, 1, "", "the preview has 1 page, not 2"},
      {{"--preview", "INVOICE.CKF", "--png", "nodir/p.png"}, 1, "", "nodir/p.png: cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    test::RunResult r = test::RunBinary(c.args, scratch.path);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // A successful run must leave standard error empty. The search above cannot show this, because
    // an empty expected part is found in any text.
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    }
    // The usage text that follows a mistake belongs on standard error, so a caller that captures
    // standard output receives nothing from a run that did no work.
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
    }
    // A refused form is refused before the terminal is looked at.
    if (c.err.find("must be a terminal") == std::string::npos) {
      // This covers every row except those that expect the terminal message, so the script
      // commands, too, must not mention a terminal.
      EXPECT_EQ(r.err.find("terminal"), std::string::npos) << r.err;
    }
  }
  // Nothing is left behind by the jobs that failed.
  for (const auto& e : fs::directory_iterator(scratch.path))
    EXPECT_TRUE(e.path().filename() == "INVOICE.CKF" || e.path().filename() == "program" ||
                e.path().filename() == "forms" || e.path().filename() == "empty.txt" ||
                e.path().filename() == "CUT.CKF")
        << e.path();
}

// The page kinds from the command line: a PDF file, standard output and a
// command's input, PNG pictures one a sheet; a failing command, a form with
// nothing to print and a landscape PDF on the paper named.
TEST_F(ProgramTest, PdfAndPngFromTheCommandLine) {
  const fs::path dir = scratch.path;
  test::RunResult r =
      test::RunBinary({"--print", "INVOICE.CKF", "--printer", "pdf", "--output", "out.pdf",
                       "--paper", "letter", "--copies", "2"},
                      dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string info = test::RunTool("pdfinfo '" + (dir / "out.pdf").string() + "'");
  // The form fills one page, so two copies must give a document of two pages.
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\\n"))) << info;
  // PDF sizes are in points of 1/72 inch: letter paper of 8.5 by 11 inches is 612 by 792.
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
  EXPECT_NE(test::RunTool("pdftotext '" + (dir / "out.pdf").string() + "' -").find("Name:"),
            std::string::npos);

  r = test::RunBinary({"--print", "INVOICE.CKF", "--printer", "pdf", "--output", "-"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 5), "%PDF-");
  // The shell command inherits the program's working directory, which is why its relative
  // piped.pdf turns up in the scratch directory.
  r = test::RunBinary({"--print", "INVOICE.CKF", "--printer", "pdf", "--output", "|cat > piped.pdf"},
                      dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(dir / "piped.pdf").substr(0, 5), "%PDF-");
  // The command reads its whole input before it exits with 5. The job is thus taken in full and
  // the exit status alone makes the run fail.
  r = test::RunBinary({"--print", "INVOICE.CKF", "--printer", "pdf", "--output", "|cat >/dev/null; exit 5"},
                      dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("failed with exit status 5"), std::string::npos) << r.err;

  r = test::RunBinary({"--print", "INVOICE.CKF", "--printer", "png", "--output", "page.png",
                       "--dpi", "50", "--copies", "2"},
                      dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // A PNG file starts with a byte outside ASCII followed by the letters PNG, hence the three
  // characters from offset 1.
  EXPECT_EQ(test::ReadFile(dir / "page-1.png").substr(1, 3), "PNG");
  EXPECT_EQ(test::ReadFile(dir / "page-2.png").substr(1, 3), "PNG");
  // With more than one sheet the number goes before the extension, page.png becoming page-1.png
  // and page-2.png, and no file of the plain name is written.
  EXPECT_FALSE(fs::exists(dir / "page.png"));

  test::WriteFile(dir / "blank.txt", "   \r\n");
  r = test::RunBinary({"--print", "blank.txt", "--printer", "pdf", "--output", "blank.pdf"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("blank.txt: Nothing to print"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "blank.pdf"));

  // A wide form in landscape on A4: the page length follows the paper.
  std::string wide(100, 'w');
  // A line of 100 characters makes the form wider than 80 columns, without which --landscape would
  // be refused.
  test::WriteFile(dir / "wide.txt", wide + "\r\n");
  r = test::RunBinary({"--print", "wide.txt", "--printer", "pdf", "--landscape", "--paper", "a4",
                       "--output", "wide.pdf"},
                      dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // A4 is 210 by 297 mm, which is 595.276 by 841.89 points; in landscape the longer side comes
  // first.
  EXPECT_NE(test::RunTool("pdfinfo '" + (dir / "wide.pdf").string() + "'").find("841.89 x 595.276"),
            std::string::npos);
}

// The settings files that the user alone may change: a refused port
// settings file ends --print and --fill with the editor's reason (the job
// is not sent where the user did not map it); a refused printer-codes file
// is said and its codes are left out of the job.
TEST_F(ProgramTest, RefusedSettingsFilesAreSaid) {
  const fs::path dir = scratch.path;
  test::WriteFile(dir / "data.csv", "Ann\n");
  test::WriteFile(dir / "CB-Lpt.cfg", "LPT1=mapped.prn\n");
  // The mode is set with chmod because the mode given when a file is created is cut down by the
  // umask. 0666 lets others write the file, and that is the condition that gets it refused.
  chmod((dir / "CB-Lpt.cfg").c_str(), 0666);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--print", "INVOICE.CKF"},
        std::vector<std::string>{"--fill", "INVOICE.CKF", "--data", "data.csv"}}) {
    SCOPED_TRACE(args[0]);
    test::RunResult r = test::RunBinary(args, dir);
    EXPECT_EQ(r.status, 1);
    // The whole of standard error is compared, so a second message or a changed wording fails
    // here. The two checks after it show that the job went neither to LPT1.PRN nor to the mapped
    // file.
    EXPECT_EQ(r.err, "cobalt-k: CB-Lpt.cfg refused, others can write it; nothing was printed\n");
    EXPECT_FALSE(fs::exists(dir / "LPT1.PRN"));
    EXPECT_FALSE(fs::exists(dir / "mapped.prn"));
  }
  // Only the mode changes and the content stays. The job now reaching mapped.prn proves that the
  // permission bits alone caused the refusal.
  chmod((dir / "CB-Lpt.cfg").c_str(), 0644);
  EXPECT_EQ(test::RunBinary({"--print", "INVOICE.CKF"}, dir).status, 0);
  EXPECT_TRUE(fs::exists(dir / "mapped.prn"));

  // Entry 1 of the form (its code 224) would send nine copies.
  std::string codes(1024, ' ');
  codes.replace(512 + 32, 10, "\x1B&l9X    ");
  test::WriteFile(dir / "CB-Ptr.Xfg", codes);
  chmod((dir / "CB-Ptr.Xfg").c_str(), 0666);
  test::RunResult r = test::RunBinary({"--print", "INVOICE.CKF", "--output", "out.prn"}, dir);
  // Unlike a refused port file, a refused codes file does not stop the job: the status is 0, the
  // warning goes to standard error and the output lacks the code.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "cobalt-k: CB-Ptr.Xfg refused, others can write it; the printer codes are not used\n");
  EXPECT_EQ(test::ReadFile(dir / "out.prn").find("&l9X"), std::string::npos);
  // The same codes file is accepted once others cannot write it. The code then appears in the job,
  // so its absence before was due to the refusal and not to a marker that was never looked up.
  chmod((dir / "CB-Ptr.Xfg").c_str(), 0644);
  r = test::RunBinary({"--print", "INVOICE.CKF", "--output", "out.prn"}, dir);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(test::ReadFile(dir / "out.prn").find("&l9X"), std::string::npos);
}

// /dev/stdout leads through /proc to whatever standard output is, here a
// file: the job is written into it as a redirection would.
TEST_F(ProgramTest, OutputToDevStdout) {
  test::RunResult r = test::RunBinary({"--print", "INVOICE.CKF", "--output", "/dev/stdout"}, scratch.path);
  EXPECT_EQ(r.status, 0) << r.err;
  // A laser job begins with Esc E, the PCL reset. The literal is split because E would otherwise
  // be read as a hex digit of the escape.
  EXPECT_EQ(r.out.substr(0, 2), "\x1B" "E");
}

// A target that takes nothing ends the run after the stall limit (made
// short here through the environment) with status 1 and names the target:
// a pipe nobody reads, as --output or as a port, and a command that reads
// nothing.
TEST_F(ProgramTest, TargetsThatTakeNothingEndTheRun) {
  const fs::path dir = scratch.path;
  // The rows below need this pipe, so the test stops here if it cannot be made. No process opens
  // it for reading.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // 200 milliseconds is what the messages report as 0.2 s, so the limit and the expected texts
  // have to be changed together.
  const std::vector<std::string> shortLimit = {"COBALT_STALL_LIMIT_MS=200"};
  struct Case {
    std::vector<std::string> args, env;
    const char* error;
  } cases[] = {
      {{"--print", "INVOICE.CKF", "--output", "fifo"}, {}, "'fifo': nothing read this pipe for 0.2 s"},
      {{"--print", "INVOICE.CKF"}, {"COBALT_LPT1=" + (dir / "fifo").string()},
       "nothing read this pipe for 0.2 s"},
      {{"--print", "INVOICE.CKF", "--output", "|sleep 100"}, {},
       "the print command 'sleep 100' took nothing for 0.2 s; the job was not delivered"},
      {{"--print", "INVOICE.CKF", "--printer", "pdf", "--output", "|sleep 100"}, {},
       "the print command 'sleep 100' took nothing for 0.2 s"},
  };
  // The loop takes its rows by non-const reference because the short limit is added to each row's
  // environment. The second row keeps its own COBALT_LPT1 entry, which points the default port at
  // the pipe.
  for (Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    c.env.insert(c.env.end(), shortLimit.begin(), shortLimit.end());
    test::RunResult r = test::RunBinary(c.args, dir, c.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

// Every option --help names is in the manual page, and so are the exit
// statuses.
TEST_F(ProgramTest, HelpAndManualAgree) {
  const std::string help = test::RunBinary({"--help"}, scratch.path).out;
  std::string manual = test::ReadFile(fs::path(COBALT_SOURCE_DIR) / "data" / "cobalt-k.1");
  // An empty text would make every later search fail with a misleading message, so a manual that
  // is missing or empty ends the test at once.
  ASSERT_FALSE(manual.empty());
  // The manual writes a hyphen in an option as "\-".
  for (size_t p = manual.find("\\-"); p != std::string::npos; p = manual.find("\\-", p))
    manual.replace(p, 2, "-");
  int options = 0;
  for (size_t p = help.find("-"); p != std::string::npos; p = help.find("-", p + 1)) {
    // A hyphen starts an option only at the very beginning or after a blank, "[" or "|". In
    // "--page-length" the first hyphen qualifies and the whole word is taken from there; the
    // second follows a hyphen and the third an "e", so both are passed over, as is the one in
    // cobalt-k.
    if (p > 0 && help[p - 1] != ' ' && help[p - 1] != '[' && help[p - 1] != '|') continue;
    size_t end = p;
    while (end < help.size() && (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-'))
      ++end;
    const std::string option = help.substr(p, end - p);
    // This drops a lone "-", which stands for standard output, and anything that does not end in a
    // letter.
    if (option.size() < 2 || !std::isalpha(static_cast<unsigned char>(option.back()))) continue;
    ++options;
    EXPECT_NE(manual.find(option), std::string::npos) << option << " is not in the manual";
  }
  // A lower bound on the count keeps the test from passing with nothing compared, should the
  // layout of the help change so that the scan no longer finds the options.
  EXPECT_GE(options, 15);
  for (const char* section : {"/M", "FORM", ".SH EXIT STATUS", ".SH ENVIRONMENT", "COBALT_LPT1",
                              ".SH FILES", ".SH PRINTER PORTS", ".SH KEYS AT A GLANCE"})
    EXPECT_NE(manual.find(section), std::string::npos) << section;
}

// ---- print job targets -------------------------------------------------------------

class PrintTargetTest : public ::testing::Test {
 protected:
  test::ScratchDir scratch{"print_target"};
  std::string P(const std::string& name) { return (scratch.path / name).string(); }
};

TEST_F(PrintTargetTest, FilesGetTheWholeJob) {
  std::string error;
  const std::string job = "\x1B" "E job\r\n\f";
  ASSERT_TRUE(DeliverPrintJob(P("out.prn"), job, error)) << error;
  EXPECT_EQ(test::ReadFile(P("out.prn")), job);
  // An existing file is replaced whole and keeps its mode; no temporary
  // file stays behind; names are matched without regard to case.
  chmod(P("out.prn").c_str(), 0640);
  // The target is named in capitals while the file on disk is in small letters. The job must land
  // in the existing file, and the count of one directory entry below also rules out a second file
  // named OUT.PRN.
  ASSERT_TRUE(DeliverPrintJob(P("OUT.PRN"), "second", error)) << error;
  EXPECT_EQ(test::ReadFile(P("out.prn")), "second");
  struct stat st;
  ASSERT_EQ(stat(P("out.prn").c_str(), &st), 0);
  // The mask 07777 keeps the permission bits with the set-id and sticky bits and drops the file
  // type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path), fs::directory_iterator()), 1);
  // A link's target gets the job; the link stays a link.
  fs::create_symlink(P("out.prn"), P("link.prn"));
  ASSERT_TRUE(DeliverPrintJob(P("link.prn"), "third", error)) << error;
  // Replacing a file by renaming a new one over its name would turn the link into a plain file.
  // The link must therefore be followed to its target before the job is put in place.
  EXPECT_TRUE(fs::is_symlink(P("link.prn")));
  EXPECT_EQ(test::ReadFile(P("out.prn")), "third");
  // A character device is written into.
  EXPECT_TRUE(DeliverPrintJob("/dev/null", job, error)) << error;
}

TEST_F(PrintTargetTest, CommandsGetTheJobOnTheirInput) {
  std::string error;
  // As the job does not fit into the pipe at once, writing has to continue while the command
  // reads.
  const std::string job(200000, 'x');  // more than a pipe holds
  ASSERT_TRUE(DeliverPrintJob("|cat > '" + P("piped") + "'", job, error)) << error;
  EXPECT_EQ(test::ReadFile(P("piped")), job);

  struct Case {
    std::string target, error;
  };
  // The large job matters here too. "true" exits with status 0 without reading, so the unread rest
  // is what reveals the failure. "$$" is the shell's own process, 15 is SIGTERM, and 127 is the
  // shell's status for a command it cannot find.
  const Case failures[] = {
      {"|exit 4", "failed with exit status 4"},
      {"|kill -TERM $$", "was ended by signal 15"},
      {"|true", "did not take the whole job"},
      {"|cobalt-no-such-command-anywhere", "failed with exit status 127"},
      {"|  ", "the print command is empty"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.target);
    EXPECT_FALSE(DeliverPrintJob(c.target, job, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST_F(PrintTargetTest, TargetsThatCannotTakeTheJob) {
  // P("") yields the scratch directory itself with a slash at the end, which is why it is reported
  // as a directory.
  const std::string failures[][2] = {
      {P("nodir/out.prn"), "No such file or directory"},
      {P(""), "is a directory"},
      {"/dev/cobalt-no-such-printer", "no such device"},
      {"", "the printer target is empty"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f[0]);
    std::string error;
    EXPECT_FALSE(DeliverPrintJob(f[0], "job", error));
    EXPECT_NE(error.find(f[1]), std::string::npos) << error;
  }
  // A process with enough rights could create an ordinary file under /dev by opening the missing
  // name for writing. The target must be refused without creating it.
  EXPECT_FALSE(fs::exists("/dev/cobalt-no-such-printer"));
  EXPECT_TRUE(fs::is_empty(scratch.path));
}

// ---- the editor on a form that does not exist yet -----------------------------------

class NewFormStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SettingsDir is a global that outlives the test, so it is saved here and put back in
    // TearDown; otherwise later tests in the same process would look in this test's scratch
    // directory.
    savedSettingsDir = SettingsDir;
    SettingsDir = scratch.path.string();
    ResetConsole();
  }
  void TearDown() override { SettingsDir = savedSettingsDir; }
  MemoryBackend mb;
  // Members are destroyed in reverse order, so this registration ends before the backend it points
  // to. It must stay declared after mb.
  ScopedBackend use{&mb};
  test::ScratchDir scratch{"new_form_start"};
  std::string savedSettingsDir;
};

// A new name beyond ASCII shows on the bottom line as on the title row.
TEST_F(NewFormStartTest, ANameBeyondAsciiShowsAsOnTheTitleRow) {
  // The name is UTF-8, where \xC3\x9C is one letter, and the screen holds that letter as the
  // single code page 437 byte \x9A. The expected texts thus count one column for it. The literals
  // are split because the following "b" is a hex digit.
  const FormArgument checked =
      CheckFormArgument((scratch.path / "\xC3\x9C" "bersicht.ckf").string());
  ASSERT_EQ(checked.kind, FormFileKind::Missing);
  StartUp(EditorStart{false, checked.dir + checked.name, true});
  EXPECT_EQ(ReadScreenText(25, 1, 40).substr(0, 24), " New form \x9A" "bersicht.ckf:");
  EXPECT_NE(ReadScreenText(2, 1, 80).find("\x9A" "bersicht.ckf"), std::string::npos);
}

TEST_F(NewFormStartTest, TheNameIsTakenAndTheBottomLineSaysSo) {
  // The comma expression starts the editor without a form first and then reads its usual bottom
  // line. That text is kept for the end of the test, where the notice must have given way to it.
  const std::string frame = (StartUp(EditorStart{}), ReadScreenText(25, 1, 57));
  const std::string path = (scratch.path / "letter").string();
  const FormArgument checked = CheckFormArgument(path);
  ASSERT_EQ(checked.kind, FormFileKind::Missing);
  StartUp(EditorStart{false, checked.dir + checked.name, true});
  EXPECT_EQ(form.FormFileName, "letter.ckf");
  EXPECT_EQ(form.FormPath, scratch.path.string() + "/");
  // The two blanks after the ten letters of the name show that the rest of the field is cleared.
  EXPECT_EQ(ReadScreenText(2, 35, 12), "letter.ckf  ");
  EXPECT_EQ(ReadScreenText(25, 1, 57), NewFormNotice("letter.ckf"));
  EXPECT_EQ(ReadScreenText(25, 1, 40), " New form letter.ckf: F2 saves it there.");
  EXPECT_EQ(form.FormRows, 60);
  // Taking the name does not count as an edit, so a new form starts out unchanged.
  EXPECT_FALSE(form.FormChanged);

  // The first command puts the frame back; F2 saves under the name.
  mb.Key(key::Right);
  // Keys are only queued here and are consumed once RunEditorPasses starts. The script must
  // therefore be complete before that call, including the Enter keys that answer what F2 asks.
  mb.Key(key::F2).Key(key::Enter).Key(key::Enter).Key(key::Enter);
  test::RunEditorPasses();
  EXPECT_EQ(ReadScreenText(25, 1, 57), frame);
  // Either spelling is accepted, as the test does not depend on the case in which the file name is
  // written.
  EXPECT_TRUE(fs::exists(scratch.path / "LETTER.CKF") || fs::exists(scratch.path / "letter.ckf"));
}

// ---- --preview ---------------------------------------------------------------------

class PreviewCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsole();
    InitEditorState();
    form.FormRows = 60;
    // Each row carries its own number, so pages that show different rows also differ in their
    // pixels.
    for (int row = 1; row <= 60; ++row) PutGridText(form.FormGrid, row, 1, "Row " + std::to_string(row));
    PutGridText(form.FormGrid, 3, 10, "\xE1" "Bold\xE2 \xDA\xC4\xC4\xBF");
    test::WriteFile(scratch.path / "LONG.CKF", FormFileBytes());
  }
  // The division rounds down: 43 polls queue 21 moves, which answer 42 polls. The caller must have
  // set current to a living backend beforehand.
  void PassPolls(int polls) {
    // Each scripted pointer move answers two polls without a key.
    for (int i = 0; i < polls / 2; ++i) current->MouseMove(10, 10);
  }
  // This pointer does not own the backend. It refers to a local of the page loop and is stale once
  // that block ends, so PassPolls may be used only inside it.
  MemoryBackend* current = nullptr;
  test::ScratchDir scratch{"preview_command"};
};

// The PNG --preview writes for pages 1 and 2 of a 60-row form is the picture
// the preview shows there (page 2 shows rows 20..60, as paging does).
TEST_F(PreviewCommandTest, WritesThePreviewsPicture) {
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    std::string error;
    // The form is loaded into the global state that both GraphicsPreview and PreviewPage draw
    // from, so this has to come before either of them.
    ASSERT_TRUE(LoadFormForScript((scratch.path / "LONG.CKF").string(), error)) << error;
    PreviewState shown;
    {
      MemoryBackend mb;
      ScopedBackend use{&mb};
      current = &mb;
      // One key is needed for each page turned: none for page 1 and a single "x" for page 2. The
      // Esc after the loop then leaves the preview.
      for (int p = 1; p < page; ++p) {
        PassPolls(43);
        mb.Key('x');
      }
      PassPolls(43);
      mb.Key(key::Esc);
      try {
        GraphicsPreview();
      } catch (const ScriptEnd&) {
        ADD_FAILURE() << "the preview waited for more keys";
      }
      shown = LastPreview();
    }
    PreviewState drawn;
    int pages = 0;
    ASSERT_TRUE(PreviewPage(7, page, drawn, pages));
    // The picture drawn directly for a page number must equal the one reached by paging with keys,
    // pixel for pixel.
    EXPECT_EQ(drawn.picture.pixels, shown.picture.pixels);

    const fs::path png = scratch.path / ("page" + std::to_string(page) + ".png");
    test::RunResult r = test::RunBinary({"--preview", "LONG.CKF", "--png", png.filename().string(), "--page",
                             std::to_string(page)},
                            scratch.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path expected = scratch.path / "expected.png";
    // The expected file is written by the program's own PNG writer from the picture the preview
    // showed, so comparing bytes tests the picture and not the details of the compression.
    ASSERT_TRUE(WritePreviewPng(shown.picture, expected.string()));
    const std::string bytes = test::ReadFile(png);
    EXPECT_EQ(bytes, test::ReadFile(expected));
    // 640 x 350 in the PNG header.
    ASSERT_GT(bytes.size(), 24u);
    // Bytes 16 to 23 of a PNG hold the width and height as big-endian 32-bit numbers: 0x0280 is
    // 640 and 0x015E is 350. The length 8 is explicit because the literal contains NULs.
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\x5E", 8));
  }
  // A few pixels: the background, and the first row's text on page 1 but
  // not on page 2, which starts at row 20.
  PreviewState one, two;
  int pages = 0;
  ASSERT_TRUE(PreviewPage(7, 1, one, pages));
  ASSERT_TRUE(PreviewPage(7, 2, two, pages));
  // A page past the end is refused but the page count is still given. The call is handed the
  // picture of page 2, and the checks below go on using it, so a refused call must leave it
  // intact.
  EXPECT_FALSE(PreviewPage(7, 3, two, pages));
  EXPECT_EQ(pages, 2);
  // Coordinates start at 0, so this is the bottom right pixel of the 640 by 350 picture, where no
  // text is drawn.
  EXPECT_EQ(one.picture.At(639, 349), 8);
  int lit1 = 0, lit2 = 0;
  // The window covers 8 pixel lines of 39 pixels each at the first text row. Colour 15 is counted
  // on both pages, and a count above 10 shows that text is there without fixing the shapes of the
  // letters.
  for (int y = 18; y < 26; ++y)
    for (int x = 1; x < 40; ++x) {
      lit1 += one.picture.At(x, y) == 15;
      lit2 += two.picture.At(x, y) == 15;
    }
  EXPECT_GT(lit1, 10);  // "Row 1"
  EXPECT_GT(lit2, 10);  // "Row 20"
  // Both pages have text in the same window, so the counts alone would also pass if page 2
  // repeated page 1.
  EXPECT_NE(one.picture.pixels, two.picture.pixels);
}

}  // namespace
