// The command line: reading the options, the checks of the form argument,
// the help, version and usage texts, and the choice between the editor and
// the commands that run without a screen.
#include "editor/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/system.h"
#include "model/form_file.h"
#include "model/program_state.h"
#include "print/pdf_render.h"
#include "print/page_length.h"
#include "print/print_core.h"

#ifndef COBALT_VERSION
// A build that defines COBALT_VERSION itself must give it as a quoted string, because VersionText
// appends it to a std::string. Without such a definition --version prints "cobalt-k 0".
#define COBALT_VERSION "0"
#endif

namespace {

constexpr std::string_view kProgram = "cobalt-k";
// CheckFormArgument compares these eight characters with the very start of a file, so a file that
// has them further in does not count as a form.
constexpr std::string_view kFormMagic = "C~K Form";
// How much of a file is looked at to tell text from other files.
constexpr size_t kFirstBlock = 4096;
// The error text in ApplyOption and the line in HelpText spell out 99, so a new limit has to be
// entered there as well.
constexpr int kMaxCopies = 99;
// ReadNumber takes at most six digits, so a limit above 999999 here could not be reached.
constexpr int kMaxPage = 999;

// The options that take a value.
bool TakesValue(std::string_view option) {
  // An option listed here takes the following argument as its value when it has no "=". The five
  // that name a form are here because the form is their value. An option left out reaches
  // ApplyOption with an empty value.
  static constexpr std::string_view kWithValue[] = {
      "--print", "--preview", "--printer", "--copies", "--page-length", "--port",
      "--output", "--png",    "--page",    "--paper",  "--dpi",         "--fill",
      "--data",   "--printer-codes", "--fields", "--encoding", "--collect"};
  return std::find(std::begin(kWithValue), std::end(kWithValue), option) != std::end(kWithValue);
}

// The options of --print and of --preview, refused without them.
bool IsPrintOption(std::string_view o) {
  // --output is in this group although --collect takes it too; CheckCombination lets that one pair
  // through before it asks here.
  return o == "--printer" || o == "--copies" || o == "--overlay" || o == "--overlay-dot" ||
         o == "--landscape" || o == "--page-length" || o == "--port" || o == "--output" ||
         o == "--paper" || o == "--dpi" || o == "--mono" || o == "--fit";
}

// Whether a printer kind draws the printed page (PDF, PNG).
bool PageKind(char kind) { return kind == kPdfKind || kind == kPngKind || kind == kPdfFormKind; }

// The --printer name of a page kind.
std::string PageKindName(char kind) {
  return kind == kPdfKind ? "pdf" : kind == kPngKind ? "png" : "pdf-form";
}
bool IsPreviewOption(std::string_view o) { return o == "--png" || o == "--page"; }
bool IsFillOption(std::string_view o) {
  return o == "--data" || o == "--header" || o == "--encoding";
}

// A whole decimal number within low..high; false for anything else.
bool ReadNumber(std::string_view text, int low, int high, int& value) {
  // Six digits at most keep v at 999999 or below, so the sum cannot overflow an int. Leading zeros
  // count towards the length: "000007" reads as 7, "0000007" is refused.
  if (text.empty() || text.size() > 6) return false;
  int v = 0;
  for (char c : text) {
    // Signs and blanks are refused as well, so "+5" and " 5" are no numbers here.
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  // The result is written only after every check has passed, so a refused text leaves the caller's
  // default as it was.
  value = v;
  return true;
}

// The printer-kind letter of a --printer value; 0 for an unknown one.
char PrinterKindOf(std::string_view value) {
  std::string v(value);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can have for bytes above 127.
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (v == "laser") return 'L';
  if (v == "lq") return 'Q';
  if (v == "fx") return 'F';
  if (v == "asis") return 'O';
  if (v == "translate") return 'T';
  if (v == "pdf") return kPdfKind;
  if (v == "pdf-form") return kPdfFormKind;
  if (v == "png") return kPngKind;
  // ApplyOption takes 0 as failure, so no printer kind may ever have the value 0.
  return 0;
}

// The paper of a --paper value; false for an unknown one.
bool PaperOf(std::string_view value, PaperChoice& paper) {
  std::string v(value);
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Only a known name assigns to paper; with an unknown one the caller's choice stays untouched.
  if (v == "letter") paper = PaperChoice::Letter;
  else if (v == "legal") paper = PaperChoice::Legal;
  else if (v == "a4") paper = PaperChoice::A4;
  else return false;
  return true;
}

// A usage error with its one-line reason.
CommandLine Mistake(CommandLine line, std::string error) {
  // The line came in by value, so the caller's own copy does not change and the caller has to
  // return the result. The copy keeps what had been read up to the mistake.
  line.action = ProgramAction::UsageError;
  line.error = std::move(error);
  return line;
}

// Applies one option and its value to `line`; the reason when it is wrong.
std::string ApplyOption(CommandLine& line, std::string_view option, const std::string& value) {
  // This is a reference into the caller's line, so the assignments below change the result
  // directly, even those made just before an error is returned.
  PrintChoices& p = line.print;
  if (option == "--print" || option == "--preview" || option == "--fill" ||
      option == "--fields" || option == "--collect") {
    // A plain form argument is stored in the same member, so this refuses both "--print a --fill
    // b" and "a --print b". It must come before the assignment, which would otherwise replace the
    // first form without a word.
    if (!line.form.empty()) return "only one form can be named (" + ShownForMessage(line.form) + " and " +
             ShownForMessage(value) + ")";
    // An empty value comes from "--print=" or from an empty quoted argument.
    if (value.empty()) return std::string(option) + " needs a form";
    line.form = value;
    // The last arm catches whatever the outer condition lets in, so a new option added to that
    // condition needs its own arm here or it would act as --collect.
    line.action = option == "--print"     ? ProgramAction::Print
                  : option == "--preview" ? ProgramAction::Preview
                  : option == "--fill"    ? ProgramAction::Fill
                  : option == "--fields"  ? ProgramAction::Fields
                                          : ProgramAction::Collect;
  } else if (option == "--printer-codes") {
    // The form member stays empty here, which lets CheckCombination recognise a form named beside
    // --printer-codes. A "-" is stored like a file name.
    if (value.empty()) return "--printer-codes needs a text file or -";
    line.printerCodes = value;
    line.action = ProgramAction::PrinterCodes;
  } else if (option == "--printer") {
    // The kind is stored before it is tested, so an unknown name leaves 0 in it; the returned
    // reason then makes the whole line a usage error.
    p.printerKind = PrinterKindOf(value);
    if (!p.printerKind)
      return "unknown printer " + QuotedForMessage(value) +
             " (laser, lq, fx, asis, translate, pdf, pdf-form or png)";
  } else if (option == "--copies") {
    if (!ReadNumber(value, 1, kMaxCopies, p.copies)) return "--copies takes a number from 1 to 99";
  } else if (option == "--overlay") {
    // overlayMode is 1 for --overlay and -1 for --overlay-dot. Each option looks only for the
    // other's value, so giving the same one twice is accepted.
    if (p.overlayMode == -1) return "--overlay and --overlay-dot exclude each other";
    p.overlayMode = 1;
  } else if (option == "--overlay-dot") {
    if (p.overlayMode == 1) return "--overlay and --overlay-dot exclude each other";
    p.overlayMode = -1;
  } else if (option == "--landscape") {
    p.landscape = true;
  } else if (option == "--mono") {
    p.mono = true;
  } else if (option == "--fit") {
    p.fit = true;
  } else if (option == "--page-length") {
    std::string code;
    // The code is read into a local string, so the print choices change only when the value was
    // understood.
    if (!ReadPageLength(value, code))
      return "--page-length takes &lNP (N lines, 1 to 255, such as &l84P) or letter, legal or a4";
    p.pageLengthCode = code;
    p.pageLengthGiven = true;
  } else if (option == "--paper") {
    if (!PaperOf(value, p.paper)) return "--paper takes letter, legal or a4";
  } else if (option == "--dpi") {
    // The message is built from the same two constants and follows them when they change; the
    // range in HelpText is typed in by hand and does not.
    if (!ReadNumber(value, static_cast<int>(kMinPictureDpi), static_cast<int>(kMaxPictureDpi),
                    p.dpi))
      return "--dpi takes a number from " + std::to_string(static_cast<int>(kMinPictureDpi)) +
             " to " + std::to_string(static_cast<int>(kMaxPictureDpi));
  } else if (option == "--port") {
    if (!ReadNumber(value, 1, 3, p.port)) return "--port takes 1, 2 or 3";
  } else if (option == "--output") {
    // The target is only stored: "-", "|command" and a path all pass here alike, and nothing is
    // opened while the line is being read.
    if (value.empty()) return "--output needs a target";
    p.output = value;
  } else if (option == "--data") {
    if (value.empty()) return "--data needs a CSV file";
    line.data = value;
  } else if (option == "--header") {
    line.header = true;
  } else if (option == "--encoding") {
    if (!ParseEncodingName(value, line.encoding))
      return "--encoding takes UTF-8, WINDOWS-1252, ISO-8859-1, ISO-8859-15 or CP437";
  } else if (option == "--describe") {
    line.describe = true;
  } else if (option == "--png") {
    if (value.empty()) return "--png needs a file name";
    line.png = value;
  } else if (option == "--page") {
    if (!ReadNumber(value, 1, kMaxPage, line.page)) return "--page takes a page number from 1";
  } else {
    // Single-dash arguments such as "-x" end here too. For an option written with "=" only the
    // part before the sign is shown.
    return "unknown option " + ShownForMessage(option);
  }
  // An empty string means success, so each reason returned above has to hold some text.
  return {};
}

// The checks that need the whole line: options that belong to --print or
// --preview, and those that need one another.
std::string CheckCombination(const CommandLine& line, const std::vector<std::string>& seen) {
  // --fill counts as printing because it takes the print options as well.
  const bool printing = line.action == ProgramAction::Print || line.action == ProgramAction::Fill;
  // The options are checked in the order they were given, so the message names the first one that
  // does not fit the action.
  for (const std::string& o : seen) {
    // Without this exception the next test would refuse --output for --collect, which uses it for
    // its CSV.
    if (o == "--output" && line.action == ProgramAction::Collect) continue;
    if (IsPrintOption(o) && !printing) return o + " is an option of --print and --fill";
    if (IsFillOption(o) && line.action != ProgramAction::Fill) return o + " is an option of --fill";
    if (IsPreviewOption(o) && line.action != ProgramAction::Preview)
      return o + " is an option of --preview";
    if (o == "--describe" && line.action != ProgramAction::Fields)
      return o + " is an option of --fields";
  }
  // The list is searched, not the stored values, because a value equal to the default does not
  // show whether the user gave the option.
  auto given = [&](std::string_view o) { return std::find(seen.begin(), seen.end(), o) != seen.end(); };
  // The size test also refuses a repeated --printer-codes, and the action test catches a later
  // option that changed the action. /M and --ascii are never put in the list, so they may stand
  // beside it.
  if (given("--printer-codes") &&
      (line.action != ProgramAction::PrinterCodes || !line.form.empty() || seen.size() > 1))
    return "--printer-codes goes alone";
  const bool pageLength = given("--page-length");
  if (given("--port") && given("--output")) return "--port and --output exclude each other";
  if (printing) {
    // From here on the kind decides which options fit; without --printer it is the default that
    // PrintChoices starts with.
    const char kind = line.print.printerKind;
    // --fill prints one job of many records, and of the page kinds only plain pdf can take that.
    if ((kind == kPngKind || kind == kPdfFormKind) && line.action == ProgramAction::Fill)
      return "--printer " + PageKindName(kind) + " is for --print (--fill makes one pdf)";
    // 'L' is the laser kind that PrinterKindOf returns, so "--printer lq --landscape" is refused
    // while laser, pdf, png and pdf-form pass.
    if (line.print.landscape && kind != 'L' && !PageKind(kind))
      return "--landscape is for the laser printer, pdf and png";
    // With the kind checked just above, this also keeps a page length away from the lq, fx, asis
    // and translate printers.
    if (pageLength && !line.print.landscape) return "--page-length goes with --landscape";
    if (given("--paper") && !PageKind(kind)) return "--paper is for --printer pdf or png";
    if (given("--dpi") && kind != kPngKind) return "--dpi is for --printer png";
    if (given("--mono") && kind != kPngKind) return "--mono is for --printer png";
    if (given("--fit") && !PageKind(kind)) return "--fit is for --printer pdf or png";
    // This comes before the test for a missing target, so "--printer pdf --port 2" is told that a
    // port is wrong and not merely that --output is absent.
    if (PageKind(kind) && given("--port"))
      return "--printer pdf, pdf-form and png write to --output, not a port";
    if (PageKind(kind) && line.print.output.empty())
      return "--printer " + PageKindName(kind) + " needs --output (a file, - or \"|command\")";
  }
  // The last three checks are for things an action cannot do without. They can only run once the
  // whole line is read, since "--data x.csv --fill f" is as good as the other order.
  if (line.action == ProgramAction::Fill && line.data.empty()) return "--fill needs --data FILE.csv";
  if (line.action == ProgramAction::Collect && line.inputs.empty())
    return "--collect needs the filled PDF files";
  if (line.action == ProgramAction::Preview && line.png.empty()) return "--preview needs --png OUT.png";
  return {};
}

// The text of errno `e`.
std::string ErrorText(int e) { return std::strerror(e); }

// Whether the path's directory part exists (as a directory).
bool DirectoryExists(const std::string& dir) {
  struct stat st;
  // An empty directory part means a bare file name, which lies in the current directory. stat
  // follows symbolic links, so a link to a directory counts as one.
  return ::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Reads the arguments left to right into a CommandLine.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // Holds the names of the applied options in the order given, without their values and with
  // repeats, for CheckCombination.
  std::vector<std::string> seen;
  bool optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the exact spelling is the switch, so a path such as "/Mail/a" is still a form. After
    // "--" even "/M" is taken as a form name.
    if (!optionsEnd && (arg == "/M" || arg == "/m")) {
      line.monochrome = true;
      continue;
    }
    if (!optionsEnd && arg == "--ascii") {
      line.ascii = true;
      continue;
    }
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
      continue;
    }
    // A lone "-" is too short to be an option and is handled as a plain argument.
    const bool option = !optionsEnd && arg.size() > 1 && arg[0] == '-';
    if (!option) {
      if (arg.empty()) return Mistake(line, "an empty form name");
      // In "--collect f a.pdf b.pdf" the option takes f as its value, and a.pdf and b.pdf arrive
      // here. The order matters: a plain argument before --collect is taken as the form, and
      // --collect is then refused as naming a second one.
      if (line.action == ProgramAction::Collect) {
        line.inputs.push_back(arg);
        continue;
      }
      if (!line.form.empty()) return Mistake(line, "only one form can be named (" + ShownForMessage(line.form) +
                                          " and " + ShownForMessage(arg) + ")");
      line.form = arg;
      continue;
    }
    // Help returns at once and skips the combination checks, but a mistake further left has
    // already ended the reading. In "--print --help" the word is the value of --print and never
    // gets here.
    if (arg == "--help" || arg == "-h") {
      line.action = ProgramAction::Help;
      return line;
    }
    if (arg == "--version" || arg == "-V") {
      line.action = ProgramAction::Version;
      return line;
    }
    std::string name = arg, value;
    const size_t equals = arg.find('=');
    // The first "=" splits name and value, so "--output=a=b" gives the target "a=b". An argument
    // with a single dash is never split and is looked up whole.
    const bool inline_value = arg.rfind("--", 0) == 0 && equals != std::string::npos;
    if (inline_value) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (TakesValue(name)) {
      if (!inline_value) {
        if (i + 1 >= args.size()) return Mistake(line, name + " needs a value");
        // The next argument is taken whatever it looks like, which is what makes "--output -"
        // work. Moving i on keeps the loop from reading it again as an argument of its own.
        value = args[++i];
      }
    } else if (inline_value) {
      // ApplyOption ignores the value of a flag, so a new flag has to be added to this list or
      // "--flag=x" would pass with x dropped. --help and --version are here because the tests
      // above match only the bare words.
      if (name == "--help" || name == "--version" || name == "--overlay" ||
          name == "--overlay-dot" || name == "--landscape" || name == "--header" ||
          name == "--describe" || name == "--mono" || name == "--fit")
        return Mistake(line, name + " takes no value");
    }
    // The name is recorded only after the option was applied without error, so the list never
    // holds an unknown option.
    if (std::string error = ApplyOption(line, name, value); !error.empty()) return Mistake(line, error);
    seen.push_back(name);
  }
  // This has to wait for the end of the loop because an option may stand before its action, as in
  // "--copies 2 --print f".
  if (std::string error = CheckCombination(line, seen); !error.empty()) return Mistake(line, error);
  return line;
}

// The usage lines of every form of the command line.
std::string UsageText() {
  // HelpText begins with this same text, so a change here shows in both. The lines are one joined
  // string literal, and each needs its own "\n".
  return "Usage: cobalt-k [/M] [--ascii] [FORM]\n"
         "       cobalt-k --print FORM [--printer laser|lq|fx|asis|translate] [--copies N]\n"
         "                [--overlay | --overlay-dot] [--landscape [--page-length CODE]]\n"
         "                [--port 1|2|3 | --output TARGET]\n"
         "       cobalt-k --print FORM --printer pdf|png --output TARGET [--paper letter|legal|a4]\n"
         "                [--fit] [--dpi N] [--mono] [--copies N] [--overlay | --overlay-dot]\n"
         "                [--landscape ...]\n"
         "       cobalt-k --preview FORM --png OUT.png [--page N]\n"
         "       cobalt-k --fill FORM --data FILE.csv [--header] [--encoding NAME]\n"
         "                [the options of --print]\n"
         "       cobalt-k --fields FORM [--describe]\n"
         "       cobalt-k --print FORM --printer pdf-form --output FILE.pdf [--paper ...]\n"
         "       cobalt-k --collect FORM FILLED.pdf... [--output FILE.csv]\n"
         "       cobalt-k --printer-codes FILE.txt | -\n"
         "       cobalt-k --help | --version\n";
}

// The usage, then every option, the environment and the exit statuses.
std::string HelpText() {
  // Nothing here is taken from the code: the option names, defaults and limits are typed in and
  // have to be changed together with ApplyOption and its constants. Backslashes are doubled for
  // the compiler, so "\\e" prints as \e.
  return UsageText() +
         "\n"
         "Design business forms on a character grid, fill them out and print them on\n"
         "PCL laser printers, Epson LQ and FX printers or any printer as text.\n"
         "\n"
         "Editor:\n"
         "  FORM                 the form file (.CKF) or text file to open; a name that\n"
         "                       does not exist starts a new form that F2 saves under it;\n"
         "                       a name without a \".\" also finds NAME.CKF\n"
         "  /M                   monochrome colours on a colour terminal\n"
         "  --ascii              plain ASCII and the terminal's line-drawing characters\n"
         "                       (as in a locale that is not UTF-8)\n"
         "\n"
         "Printing without the screen (it asks nothing):\n"
         "  --print FORM         print FORM as F6 does with the same choices\n"
         "  --printer KIND       laser (default), lq, fx, asis or translate; pdf or png\n"
         "                       (or pdf-form, see below)\n"
         "                       for the page the laser prints, as a PDF document or\n"
         "                       PNG pictures (one a page, numbered when several)\n"
         "  --copies N           1 to 99 copies (default 1)\n"
         "  --overlay            for pre-printed paper: print only the formula results\n"
         "                       and printer codes, and with --fill the values filled\n"
         "                       into the fields (a form saved after fill-out and\n"
         "                       loaded again has no fields left: its typed values are\n"
         "                       plain text then and do not print)\n"
         "  --overlay-dot        the same, after an alignment dot\n"
         "  --landscape          laser, pdf, png: landscape, for forms wider than 80\n"
         "                       columns\n"
         "  --page-length CODE   laser page length with --landscape: &lNP for N lines\n"
         "                       (1 to 255) or letter, legal or a4 (&l66P, &l84P,\n"
         "                       &l70P, which also select that paper); default &l66P,\n"
         "                       for pdf and png the length of their paper\n"
         "  --paper SIZE         pdf, png: letter, legal or a4 (default: the system's\n"
         "                       paper, /etc/papersize or PAPERSIZE)\n"
         "  --fit                pdf, png: a form wider than the paper holds (cut at its\n"
         "                       edge, which is refused without --fit) is scaled down to\n"
         "                       fit across it\n"
         "  --dpi N              png: pixels an inch, 10 to 600 (default 150)\n"
         "  --mono               png: black and white (1 bit), shades as dot patterns;\n"
         "                       otherwise 8-bit grey\n"
         "  --port 1|2|3         the printer port LPT1..LPT3 (default 1)\n"
         "  --output TARGET      instead of a port: a file or device path, \"|command\"\n"
         "                       (the command gets the whole job on its input) or \"-\"\n"
         "                       for standard output; pdf and png need it, for example\n"
         "                       --output invoice.pdf or --output '|lp' for any printer\n"
         "\n"
         "Filling out from a data file without the screen (it asks nothing):\n"
         "  --fill FORM          print FORM once for each record of the data file, each\n"
         "                       filled out as Alt-F fills it: the values in the fields in\n"
         "                       the order Tab visits them, the date, time and sequence\n"
         "                       stamps stamped, the formulas calculated; one job\n"
         "  --data FILE.csv      the records: CSV with commas or semicolons, RFC 4180\n"
         "                       quotes, UTF-8 (or --encoding); every record is checked\n"
         "                       before anything\n"
         "                       is printed, and a bad one prints nothing\n"
         "  --header             the first row of the data file holds column names; when\n"
         "                       they match the form's field names (see --fields; case,\n"
         "                       blanks and _ ignored) each column fills the field of its\n"
         "                       name, in any order, other columns are left out and\n"
         "                       fields without a column stay blank (both are listed);\n"
         "                       otherwise, and without --header, values fill the fields\n"
         "                       by position\n"
         "  --encoding NAME      the data file's text: UTF-8 (default), WINDOWS-1252 (what\n"
         "                       Excel on Windows saves), ISO-8859-1, ISO-8859-15 or CP437\n"
         "  --printer pdf        with --fill and --output: one PDF file with a page for\n"
         "                       each record (png is for --print only)\n"
         "                       The other options of --print apply. Afterwards the form\n"
         "                       file's sequence number is the last form's, so\n"
         "                       numbering goes on from there; nothing else changes.\n"
         "                       The form file is locked meanwhile: runs at the same\n"
         "                       time wait for each other and never repeat a number.\n"
         "\n"
         "The columns a form wants:\n"
         "  --fields FORM        print the header row of FORM's data files: the names of\n"
         "                       its fields in the order they are filled, each made from\n"
         "                       the label left of the field or the heading above it\n"
         "                       (Qty, Qty_2 ...; Field_N where there is none)\n"
         "  --describe           instead, one line for each field: name, kind (text,\n"
         "                       numbers only, right-justified), width, row and column\n"
         "\n"
         "A form others can fill in:\n"
         "  --printer pdf-form   with --print and --output: a PDF that anyone fills in\n"
         "                       with a PDF reader: a text field over each field (in\n"
         "                       fill-out order, named as --fields names them), the\n"
         "                       formula results calculated as they type; the date,\n"
         "                       time and sequence stamps are stamped, and the form\n"
         "                       file's sequence number moves on as printing moves it\n"
         "  --collect FORM FILLED.pdf...\n"
         "                       read the values of PDFs filled in from FORM's fillable\n"
         "                       PDF into CSV (a header row of the field names, a row\n"
         "                       for each PDF; a PDF of another form or of an older\n"
         "                       layout is refused), to standard output or --output;\n"
         "                       the CSV feeds --fill --header\n"
         "\n"
         "Preview without the screen:\n"
         "  --preview FORM       the graphics preview of FORM, as Alt-P shows it\n"
         "  --png OUT.png        the 640 x 350 PNG file to write\n"
         "  --page N             the preview page to write (default 1)\n"
         "\n"
         "Printer codes:\n"
         "  --printer-codes FILE.txt\n"
         "                       write CB-Ptr.Xfg in the current directory from a text\n"
         "                       file of 30 lines \"description = codes\", one for each\n"
         "                       code in the order F8 lists them (Alt-1..Alt-0,\n"
         "                       Alt-F1..Alt-F10, Shift-F1..Shift-F10); up to 10\n"
         "                       characters each side, \\e for the escape character,\n"
         "                       \\\\ for a backslash, \\xHH for any byte; lines starting\n"
         "                       with # are comments; \"title = TEXT\" before them names\n"
         "                       the set\n"
         "  --printer-codes -    write the current CB-Ptr.Xfg in that form to standard\n"
         "                       output (a start for your own file)\n"
         "\n"
         "  -h, --help           this text\n"
         "  -V, --version        the program's version\n"
         "  --                   the next argument is the form, even if it starts with -\n"
         "\n"
         "Environment:\n"
         "  COBALT_LPT1, COBALT_LPT2, COBALT_LPT3\n"
         "                       the target of a printer port (a path or \"|command\");\n"
         "                       otherwise the LPTn line of CB-Lpt.cfg, else LPTn.PRN\n"
         "  COBALT_GRAPHICS      the preview's picture in the terminal: sixel, kitty or\n"
         "                       symbols\n"
         "  COBALT_LOCK_WAIT     seconds --fill waits for a form file another run is\n"
         "                       numbering forms from (default 60)\n"
         "  COBALT_STALL_LIMIT_MS\n"
         "                       how long a device, pipe or command may take nothing\n"
         "                       before the job is given up (default 30000)\n"
         "  COBALT_MOUSE         on or off: mouse reports (off by default under GNU screen)\n"
         "  COBALT_ALT8BIT       on: a character with the eighth bit of a letter is Alt\n"
         "                       with it, for a terminal that sends Alt so\n"
         "  COBALT_PREVIEW       text or graphics: how Alt-P shows the form (otherwise\n"
         "                       the PREVIEW line of CB-Screen.cfg, else text where\n"
         "                       the terminal has no sixel or kitty graphics)\n"
         "\n"
         "Exit status:\n"
         "  0  done (the editor was left, the job was printed, the picture written)\n"
         "  1  failure, with a message on standard error (a form that cannot be read,\n"
         "     a data file with a bad record, an overlay with nothing to print, a paper\n"
         "     too small for the form without --fit, a printer that is not ready, a\n"
         "     target that cannot be opened or takes nothing, a refused CB-Lpt.cfg, a\n"
         "     print command that failed, no terminal for the editor, a fatal error)\n"
         "  Rows whose ink falls into the printer's unprintable margin (1/6 inch at\n"
         "  each edge) are named on standard error; the job prints all the same.\n"
         "  2  wrong usage (an unknown option, a second form, a wrong value)\n"
         "\n"
         "See cobalt-k(1) for the keys, files and printer ports.\n";
}

// "cobalt-k VERSION".
std::string VersionText() { return std::string(kProgram) + " " + COBALT_VERSION + "\n"; }

// Finds the file a form argument names as a load would and looks at it.
FormArgument CheckFormArgument(const std::string& argument) {
  FormArgument out;
  std::string file = argument;
  // With this a path typed with backslashes splits like any other: "forms\inv" becomes
  // "forms/inv".
  std::replace(file.begin(), file.end(), '\\', '/');
  std::string dir, name;
  if (const size_t slash = file.rfind('/'); slash != std::string::npos) {
    // The directory keeps its slash, so "forms/inv" gives "forms/" and "inv", and "/inv" gives "/"
    // and "inv". A bare name leaves it empty.
    dir = file.substr(0, slash + 1);
    name = file.substr(slash + 1);
  } else {
    name = file;
  }
  out.dir = dir;
  struct stat st;
  if (name.empty()) {
    // A path ending in "/" names a directory.
    out.kind = FormFileKind::Refused;
    // A path ending in "/" can only be found if it is a directory. An empty argument also gets
    // here, fails the stat and is told that it is not a file name.
    out.message = ::stat(file.c_str(), &st) == 0 ? "is a directory" : "is not a file name";
    return out;
  }
  // The name as a load finds it: without regard to case, and with the form
  // extension when it has none.
  std::string path = FormDiskPath(dir, name);
  // The name as typed wins; the extension is tried only when nothing has that name. Any other
  // failure, such as a directory that may not be searched, keeps the first path so that its own
  // error is reported below.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    std::string withExtension = FormDiskPath(dir, WithDefaultExtension(name));
    struct stat st2;
    // The path changes only when the second file is really there, so a name found neither way goes
    // on as it was typed.
    if (::stat(withExtension.c_str(), &st2) == 0) path = withExtension;
  }
  out.path = path;
  // The name is cut from the path that was found, not from the argument, so an added extension or
  // a different case on the disk shows in it.
  out.name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // The path may have changed since the first stat, so it is asked again; this call also fills st
  // for the file type tests below.
  if (::stat(path.c_str(), &st) != 0) {
    // errno is kept at once because DirectoryExists makes its own stat call, which can overwrite
    // it.
    int e = errno;
    // A missing directory gives ENOENT just as a missing file does. Only when the directory exists
    // is the argument the name of a new form.
    if (e == ENOENT && DirectoryExists(dir)) {
      out.kind = FormFileKind::Missing;
      out.name = WithDefaultExtension(name);
      // The name is checked now, with its extension, so that a user does not draw a whole form and
      // then learn that it cannot be saved under it.
      if (!ValidPath(out.name)) {
        out.kind = FormFileKind::Refused;
        out.message = "does not exist, and a form cannot be saved under that name (" +
                      NameRefusal(out.name) + ")";
      }
      return out;
    }
    out.kind = FormFileKind::Refused;
    out.message = e == ENOENT ? "the directory " + dir + " does not exist" : ErrorText(e);
    return out;
  }
  // From here on the result is a refusal until the content proves otherwise, so each early return
  // below only has to set its message.
  out.kind = FormFileKind::Refused;
  if (S_ISDIR(st.st_mode)) {
    out.message = "is a directory";
    return out;
  }
  // This must come before the open, which on a named pipe would wait until some other process
  // opens it for writing.
  if (!S_ISREG(st.st_mode)) {
    out.message = "is not a regular file";
    return out;
  }
  // The file is opened even though stat succeeded, because stat does not need permission to read
  // the file. O_CLOEXEC keeps the descriptor out of programs started later.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    out.message = ErrorText(errno);
    return out;
  }
  std::string block(kFirstBlock, '\0');
  size_t got = 0;
  // One read may return less than was asked for, so the loop goes on until the block is full or
  // the file ends; a read interrupted by a signal is repeated.
  while (got < block.size()) {
    ssize_t n = ::read(fd, block.data() + got, block.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The error is saved before close, which may set errno itself.
      int e = errno;
      ::close(fd);
      out.message = ErrorText(e);
      return out;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // The unread rest of the block is still zero bytes. Without the cut a text file of 10 bytes
  // would carry 4086 of them and fail the zero byte test below.
  block.resize(got);
  // The form mark is tested first, so a form file may hold zero bytes and still be recognised.
  if (block.starts_with(kFormMagic)) {
    out.kind = FormFileKind::Form;
  } else if (block.find('\0') == std::string::npos) {
    // An empty file has no zero byte and counts as text. A zero byte beyond the first 4096 bytes
    // is not noticed, since only this block is looked at.
    out.kind = FormFileKind::Text;
  } else {
    out.message = "is neither a form file nor a text file";
  }
  return out;
}
