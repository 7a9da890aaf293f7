// The command line: what the program is asked to do (edit a form, print or
// preview one from a script, help, version), the checks of the form named on
// it, and the texts of --help, --version and the usage line.
#pragma once

#include <string>
#include <vector>

#include "model/data_file.h"
#include "print/pdf_page.h"

// What a command line asks the program to do.
enum class ProgramAction {
  Edit, Print, Preview, Fill, PrinterCodes, Fields, Collect, Help, Version, UsageError
};

// The print choices of --print and --fill; what is not given takes the print dialog's
// first defaults (1 copy, Laser, LPT1, no overlay, portrait, "&l66P").
// The page kinds (PDF, PNG) draw the laser kind's page on the system's paper
// or the one --paper names; landscape pages take the page length of that
// paper unless --page-length says otherwise.
struct PrintChoices {
  int copies = 1;
  // L laser, Q Epson LQ, F Epson FX, O as-is, T translate, P PDF, N PNG,
  // A the fillable PDF (PNG and the fillable PDF with --print only)
  char printerKind = 'L';
  int port = 1;            // 1..3, used when `output` is empty
  int overlayMode = 0;     // 0 normal, 1 overlay, -1 overlay with the alignment dot
  bool landscape = false;
  std::string pageLengthCode = "&l66P";
  bool pageLengthGiven = false;  // --page-length was on the command line
  std::string output;      // a file or device path, "|command" or "-"; empty: the port
  PaperChoice paper = PaperChoice::System;  // the page kinds' paper
  int dpi = 150;           // the PNG pictures' resolution
  bool mono = false;       // PNG pictures in black and white (--mono)
  bool fit = false;        // pages wider than the paper scaled down onto it (--fit)
};

// A command line read into its parts.
struct CommandLine {
  ProgramAction action = ProgramAction::Edit;
  bool monochrome = false;  // "/M"
  bool ascii = false;       // "--ascii": ASCII and line-drawing characters only
  std::string form;         // the form argument, or the form of --print, --preview or --fill
  PrintChoices print;
  std::string png;          // --png of --preview
  int page = 1;             // --page of --preview
  std::string data;         // --data of --fill: the CSV file
  bool header = false;      // --header of --fill: its first row holds column names
  std::string printerCodes; // --printer-codes: the text file to write CB-Ptr.Xfg from, or "-"
  TextEncoding encoding = TextEncoding::Utf8;  // --encoding of --fill: the data file's
  bool describe = false;    // --describe of --fields: a line for each field
  std::vector<std::string> inputs;  // the filled PDFs of --collect
  std::string error;        // for UsageError: what is wrong, one line
};

// Reads the arguments after the program name; --help and --version take
// effect where they stand, the first mistake makes a UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage lines shown with a usage error and at the top of --help.
std::string UsageText();
// The whole --help text: usage, every option, the form argument, "/M",
// environment and exit statuses.
std::string HelpText();
// The --version text: the program's name and version.
std::string VersionText();

// What a form argument names on disk.
enum class FormFileKind { Form, Text, Missing, Refused };

// A form argument checked before the screen is touched.
struct FormArgument {
  FormFileKind kind = FormFileKind::Missing;
  std::string path;     // the file as found on disk (names matched without regard to case)
  std::string dir;      // its directory as the form keeps it ("" or ending in "/")
  std::string name;     // its name; for Missing the name a save would use
  std::string message;  // for Refused (and for Missing where it cannot be saved): why
};

// Looks at the file a form argument names: a form file (its magic), a text
// file (no NUL byte in its first block), missing, or refused (a directory,
// not a regular file, unreadable, neither form nor text, a missing directory,
// a name no save would take).
FormArgument CheckFormArgument(const std::string& argument);
