// The numbered catalogue of every dialog and message box: each number's
// script, defaults and mode, shown through the dialog engine.
#include "dialogs/catalogue.h"

#include <algorithm>
#include <cctype>

#include "console/system.h"
#include "console/console.h"
#include "console/system.h"
#include "console/widgets.h"
#include "model/settings.h"

namespace {

const std::string kOK = "\xB3 OK \xB3";
const std::string kCancel = "\xB3 Cancel \xB3";
const std::string kNo = "\xB3 No \xB3";

// The dialog being built: script, items, mode and whether it opens with the beep.
struct Build {
  DialogScript script = DialogScript(6);
  DialogValues& values;
  ListItems items;
  int mode = kDialogRun;
  bool beep = false;

  // Makes the script lines 0..last, new lines empty.
  void Lines(int last) { script.resize(last + 1); }
  // Element `k` of the values, empty when the array is shorter.
  std::string V(int k) const { return k < static_cast<int>(values.size()) ? values[k] : std::string(); }
};

// Fresh values 0..last (the old contents are lost).
void Redim(DialogValues& values, int last) { values.assign(last + 1, std::string()); }

// Values grown to hold at least 0..last, keeping what they hold.
void AtLeast(DialogValues& values, int last) {
  if (static_cast<int>(values.size()) < last + 1) values.resize(last + 1);
}

std::string Capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// ---- dialogs with controls --------------------------------------------------

// Dialog 1: the kind of a field and whether it is right-justified.
void FieldDefinition(Build& d) {
  d.Lines(15);
  AtLeast(d.values, 15);
  // The caller's choice (a field's own settings) stands; else the first.
  bool chosen = false;
  for (int i = 5; i <= 10; ++i) chosen = chosen || !d.values[i].empty();
  if (!chosen) d.values[5] = RadioMark;
  d.script[0] = " Define the Field ";
  d.script[4] = "Type of Field:";
  d.script[5] = "( ) Auto-Edit (Text or Numbers)";
  d.script[6] = "( ) Auto-Edit (Numbers Only)";
  d.script[7] = "( ) Date";
  d.script[8] = "( ) Time";
  d.script[9] = "( ) Sequence Number";
  d.script[10] = "( ) Database Link";
  d.script[12] = "Right Justified?";
  d.script[13] = std::string("[ ] Yes") + " (relevant only for Auto-Edit)";
}

// Dialog 2: a formula's function, format, decimals and name.
void FormulaDefinition(Build& d) {
  d.Lines(17);
  Redim(d.values, 17);
  d.values[5] = RadioMark;
  d.values[11] = RadioMark;
  d.script[0] = " Formulas ";
  d.script[4] = "Function:";
  d.script[5] = "( ) Add";
  d.script[6] = "( ) Subtract";
  d.script[7] = "( ) Multiply";
  d.script[8] = "( ) Divide";
  d.script[9] = " ";
  d.script[10] = "Format:";
  d.script[11] = "( ) Currency";
  d.script[12] = "( ) Fixed";
  d.script[13] = "( ) Percentage";
  d.script[14] = " ";
  d.script[15] = "~1~ Decimal Places:    ";
  d.script[16] = " ";
  d.script[17] = "~10~ Name/Title: ";
}

// Dialog 3: the options of the form and the screen.
void Options(Build& d) {
  d.Lines(16);
  AtLeast(d.values, 16);
  d.script[0] = " Options ";
  d.script[3] = "\xB3 Colors \xB3";
  d.script[4] = "\xB3 Date & Time \xB3";
  d.script[5] = "\xB3 Numbers \xB3";
  d.script[6] = "{10} Sequence Number:";
  d.script[7] = "{8} Help Form (Text file with .CKF extension):";
  d.script[8] = "{8} PCX graphics (with .PCX extension):";
  d.script[9] = "# Lines on Screen:";
  d.script[10] = "( ) 25";
  d.script[11] = "( ) 43";
  d.script[12] = "( ) 50";
  d.script[14] = "[ ] Suppress 'calculated zeros' in formulas";
  d.script[16] = "[ ] Include 'thousands separator' in formulas";
}

// Dialog 12: how numbers are written and read, and the currency symbol.
void NumberOptions(Build& d) {
  d.Lines(14);
  AtLeast(d.values, 14);
  d.script[0] = " Numbers & Currency ";
  d.script[4] = "Number Style:";
  d.script[5] = "( ) 1,234.50";
  d.script[6] = "( ) 1.234,50";
  d.script[7] = "( ) 1 234,50";
  d.script[8] = " ";
  d.script[9] = "[ ] Read a leading minus as negative";
  d.script[10] = " ";
  d.script[11] = "~4~ Currency Symbol: ";
  d.script[12] = " ";
  d.script[13] = "( ) before the number";
  d.script[14] = "( ) after the number";
}

// Dialog 4: date format, time format and language.
void DateTimeOptions(Build& d) {
  d.Lines(23);
  AtLeast(d.values, 23);
  d.mode = kDialogListEnds;
  d.script[0] = " Date & Time Options ";
  d.script[4] = "Date Format:";
  const char* dates[] = {"( ) yyyymmdd",        "( ) May 25, 1992",
                         "( ) Monday May 25, 1992", "( ) Monday May 25",
                         "( ) May 25",          "( ) 25 May 1992",
                         "( ) May, 1992",       "( ) mm/dd/yy (Euro: mm.dd.yy)",
                         "( ) Dec 10, 1992",    "( ) yy/mm/dd (Euro: yy.mm.dd)",
                         "( ) dd.mm.yyyy",      "( ) dd/mm/yyyy",
                         "( ) yyyy-mm-dd"};
  for (int i = 0; i < 13; ++i) d.script[5 + i] = dates[i];
  d.script[18] = " ";
  d.script[19] = "Time Format:";
  d.script[20] = "( ) 3:35 pm";
  d.script[21] = "( ) 15:35:00";
  d.script[22] = " ";
  d.script[23] = "|1|  Language";
  d.items = {"", " English ", " German  ", " Spanish ", " French  ", " Italian "};
}

// Dialog 10: copies, printer (five printer kinds, the PDF file and the
// fillable PDF form), port and overlay printing.
void PrintOptions(Build& d) {
  d.Lines(20);
  if (d.values.size() < 21) {
    Redim(d.values, 20);
    d.values[4] = "1";
    d.values[6] = RadioMark;
    d.values[14] = RadioMark;
  }
  d.script[0] = " Print Options ";
  d.script[4] = "{2} Print how many copies (1-99)?";
  d.script[5] = "Which printer?";
  d.script[6] = "( ) Laser";
  d.script[7] = "( ) Epson LQ";
  d.script[8] = "( ) Epson FX";
  d.script[9] = "( ) Print As-Is";
  d.script[10] = "( ) Translate";
  d.script[11] = "( ) PDF file";
  d.script[12] = "( ) PDF form (fillable)";
  d.script[13] = "Which printer port?";
  d.script[14] = "( ) LPT1";
  d.script[15] = "( ) LPT2";
  d.script[16] = "( ) LPT3";
  d.script[17] = " ";
  d.script[18] = "[ ] Print as Overlay (A-E & Formulas only)?";
  d.script[19] = "[ ] If Overlay, print alignment dot & pause?";
}

// Dialog 13: the two standard sizes of a new form.
void FormSizeShort(Build& d) {
  d.Lines(6);
  if (d.values.size() < 7) {
    Redim(d.values, 6);
    d.values[4] = RadioMark;
  }
  d.script[0] = " Select a Form Size ";
  d.script[4] = "( )  8.5 x 11  (80x60)  Portrait";
  d.script[5] = "( )  11 x 8.5 (105x46)  Landscape";
}

// Dialog 14: every standard size of a new form, or one of the user's own.
void FormSizeFull(Build& d) {
  d.Lines(13);
  if (d.values.size() < 14) {
    Redim(d.values, 13);
    d.values[4] = RadioMark;
  }
  d.script[0] = " Select a Form Size ";
  d.script[4] = "( )  8.5 x 11  (80x60)  Portrait";
  d.script[5] = "( )  8.5 x 14  (80x80)";
  d.script[6] = "( )   15 x 11 (132x60)";
  d.script[7] = "( )  11 x 8.5 (105x46)  Landscape";
  d.script[8] = "( )  14 x 8.5 (135x46)";
  d.script[9] = " ";
  d.script[10] = "Select your own size (has priority):";
  d.script[11] = " ";
  d.script[12] = "{3}    Rows (25 - 125):";
  d.script[13] = "{3} Columns (80 - 200):";
}

// Dialogs -125 and 125: the path and name of the form file to load or save.
void LoadOrSave(Build& d, bool load) {
  d.script[2] = "\xB3 Directory \xB3";
  d.script[3] = kCancel;
  const std::string width = std::to_string(kPromptFieldWidth);
  d.script[4] = "{" + width + ":" + std::to_string(kPromptPathRoom) + "}" +
                (load ? "   Load from" : "   Save to");
  d.script[5] = "{" + width + ":" + std::to_string(kMaxNameBytes) + "}" +
                (load ? "   Load" : "   Save");
  d.script[4] += " which path?";
  d.script[5] += " which form file?  [ ? .Ckf]     ";
}

// Dialog 130: columns and blank rows of a grid.
void ColumnLayout(Build& d) {
  d.script[4] = "{2}   How many COLUMNS would you like?";
  d.script[5] = "{2}   How many BLANK ROWS between lines?";
}

// Dialog 927: the laser printer's page length command.
void PageLength(Build& d) {
  d.script[0] = " Please indicate the page length ";
  d.script[3] = "Consider these:  Letter (&l66P)  Legal (&l84P)  A4 (&l70P)";
  d.script[4] = "    'l' = MUST be a lower case L, 'P' MUST be capital";
  d.script[5] = "{10}  Page Length:";
}

// ---- message boxes ----------------------------------------------------------

struct MessageBox {
  int number;
  const char* title;
  std::vector<std::string> buttons;                 // lines 1.. (one: OK only)
  std::vector<std::pair<int, std::string>> body;    // line index and text
  bool beep = false;
  bool showOnly = false;
};

const std::vector<MessageBox>& MessageBoxes() {
  static const std::vector<MessageBox> boxes = {
      {5, "", {kOK, kNo}, {{3, " "}, {4, " Form hasn't been saved.  Would you like to do it now? "}}},
      {6, "", {kOK}, {{3, " "}, {4, "Sorry.  Your form already has the maximum number of formulas."}}},
      {7, "", {kOK}, {{4, "Your form has no Auto-Edit fields."}}},
      {8, "", {kOK}, {{4, "You pressed Alt-F (Fill Out).  Please save form with a unique name."}}},
      {9, "", {kOK, kCancel, kNo},
       {{4, " "}, {5, "Form is wider than 80 columns.  Should I print in Landscape mode?"}}},
      {11, "", {kOK, kCancel}, {{4, "   Run Post Desk?   Are you sure?  "}}},
      {15, "Error.  Please re-select size.", {kOK},
       {{4, "For rows, enter 25 - 125.  For columns, enter 80 - 200."}}},
      {16, "", {kOK},
       {{3, " Cobalt-K.Scl not found, or error displaying screens."},
        {5, "       Sorry.  Menus and help aren't available."}}},
      {27, "", {kOK, kCancel}, {{3, " "}, {4, "  Exit to the shell.  Are you sure?   "}}},
      {29, "", {"\xB3 just a moment please \xB3"}, {{2, ""}, {4, "     Working . . .     "}}, false, true},
      {101, "Printer error",
       {"\xB3 Try Again \xB3", kCancel, "\xB3 Switch Printer Ports \xB3"},
       {{4, " "}, {5, " "}}},
      {102, "", {kOK, kCancel}, {{4, " Align paper and select OK.  Or Cancel printing."}}},
      {111, "", {kOK, kCancel}, {{4, "PD.Exe isn't in the current directory."}}},
      {199, "Press any key to pause  <Esc>=Quit",
       {"\xB3 I'll finish the line before pausing. \xB3"},
       {{2, " "}, {3, " "}, {4, " "}, {5, " "}}, false, true},
      {880, "", {kOK}, {{4, " Sorry.  I can't undo filled out forms.  Load the form again."}}, true},
      {882, "", {kOK},
       {{3, "I've reached the maximum number of A-E fields: "},
        {4, "   There may be more, but I can't process them."}}},
      {888, " Sorry.  I can't undo this because your form has formulas. ", {kOK},
       {{4, " Use the opposite command:  insert or delete rows or columns."}}, true},
      {911, "", {kOK}, {{4, " is an invalid file name.  Please re-enter it."}}, true},
      {912, "File:  ", {kOK},
       {{3, "File not found in the directory specified."}, {5, "Path: "}}},
      {913, "", {kOK},
       {{2, " "}, {3, "This directory does not exist:"}, {5, "Please enter another path."}},
       true},
      {914, "", {kOK},
       {{2, " "}, {3, "You may not write into this directory:"}, {5, "Please enter another path."}},
       true},
      {922, " This file already exists.", {kOK, kNo}, {{4, "    Should I replace (overwrite) it?    "}}},
      {926, "", {kOK}, {{4, "Sorry, PREVIEW requires that you have a graphics adapter/monitor."}}},
      {928, " Sorry.  This is no page length: ", {kOK}, {{3, " "}, {4, " "}}, true},
      {929, "", {kOK},
       {{3, " A field already covers this place, so it was left as it is. "},
        {4, " To define that field anew, start on its first cell. "}}, true},
      {940, "", {kOK}, {{4, "There's too little memory to "}}},
      {955, "", {kOK, kCancel}, {{4, "Printing was paused.  OK = Continue printing."}}},
      {960, " Entries from a CSV file ", {"\xB3 Yes \xB3", kNo, kCancel},
       {{4, " "}, {5, "Does the first row of the data file hold column names?"}}},
      {961, " Sorry.  I can't print from this data file: ", {kOK}, {{3, " "}}, true},
      {962, " Entries from a CSV file ", {kOK}, {{3, " "}}},
      {923, "", {"\xB3 Yes \xB3", kNo}, {{3, " "}}, true},
      {964, "", {kOK}, {{3, " "}}, true},
      {963, "", {kOK},
       {{4, " This form is filled out.  Load it again to fill it from a data file. "}}, true},
      {966, " Entries from a CSV file ", {"\xB3 Yes \xB3", kNo},
       {{4, " This file is not UTF-8.  Read it as Windows-1252 (Western Europe)? "}}},
      {967, " Entries from a CSV file ", {"\xB3 Yes \xB3", kNo},
       {{4, " The columns do not fit the form's fields. "}, {5, " Write a column template "}}},
  };
  return boxes;
}

// Builds a message box; the few that show caller texts complete their lines.
void Message(Build& d, const MessageBox& box) {
  d.script[0] = box.title;
  for (size_t b = 0; b < box.buttons.size(); ++b) d.script[1 + b] = box.buttons[b];
  if (box.buttons.size() == 1) d.script[2] = " ";
  for (const auto& [line, text] : box.body) d.script[line] = text;
  d.beep = box.beep;
  if (box.showOnly) d.mode = kDialogShowOnly;
  switch (box.number) {
    case 101:
      // What is wrong with the printer, one line each from element 4 on.
      for (int k = 4; k < static_cast<int>(d.values.size()) && k <= 8; ++k) {
        if (d.V(k).empty()) continue;
        if (k >= static_cast<int>(d.script.size())) d.Lines(k);
        d.script[k] = " " + d.V(k) + " ";
      }
      break;
    case 882: d.script[3] += d.V(1); break;
    case 911:
      d.script[4] = Capitals(d.V(1)) + d.script[4];
      // Why, when the caller says: the limit or the character.
      if (!d.V(2).empty()) {
        if (d.script.size() < 6) d.Lines(5);
        d.script[5] = " (" + d.V(2) + ")";
      }
      break;
    case 912:
      d.script[0] += d.V(1);
      d.script[5] += d.V(2);
      break;
    case 913:
    case 914: d.script[4] = d.V(1); break;
    case 922:
      // A name that is a link: the file that would be replaced.
      if (!d.V(1).empty()) d.script[3] = " It is a link to " + d.V(1);
      break;
    case 928:
      // The answer refused and what would be taken.
      d.script[0] += d.V(1);
      d.script[4] = " " + d.V(2) + " ";
      break;
    case 940: d.script[4] += d.V(1); break;
    case 967: d.script[5] += d.V(1) + "? "; break;
    case 923:
    case 961:
    case 962:
    case 964:
    {
      // The caller's text, one line of it in each of values 1..4.
      int last = 1;
      for (int k = 1; k <= 4; ++k)
        if (!d.V(k).empty()) last = k;
      d.Lines(3 + last);
      for (int k = 1; k <= last; ++k) d.script[3 + k] = d.V(k).empty() ? " " : d.V(k);
      break;
    }
    default: break;
  }
}

// Fills the script for `number`; false when the catalogue has no such dialog.
bool BuildDialog(int number, Build& d) {
  switch (number) {
    case 1: FieldDefinition(d); return true;
    case 2: FormulaDefinition(d); return true;
    case 3: Options(d); return true;
    case 4: DateTimeOptions(d); return true;
    case 12: NumberOptions(d); return true;
    case 10: PrintOptions(d); return true;
    case 13: FormSizeShort(d); return true;
    case 14: FormSizeFull(d); return true;
    case -125: LoadOrSave(d, true); return true;
    case 125: LoadOrSave(d, false); return true;
    case 130: ColumnLayout(d); return true;
    case 927: PageLength(d); return true;
    default: break;
  }
  for (const MessageBox& box : MessageBoxes()) {
    if (box.number == number) {
      Message(d, box);
      return true;
    }
  }
  return false;
}

}  // namespace

// Builds dialog `number` and runs it; see catalogue.h.
void ShowDialog(int& number, DialogValues& values) {
  AtLeast(values, 5);
  Build d{DialogScript(6), values, ListItems(), kDialogRun, false};
  d.script[1] = kOK;
  d.script[2] = kCancel;
  d.script[3] = d.script[4] = d.script[5] = " ";
  if (!BuildDialog(number, d)) return;
  if (d.beep) ErrorBeep();
  int style = 0, boxColour = 112;
  number = 0;
  RunDialog(number, d.script, values, d.items, 0, style, boxColour, 112, d.mode);
}

// Shows a dialog with no values of the caller's and returns its result.
int AskDialog(int number) {
  DialogValues values;
  ShowDialog(number, values);
  return number;
}

// Tells that a file was not found in a directory.
void FileNotFound(const std::string& name, const std::string& path) {
  DialogValues values(6);
  values[1] = name;
  values[2] = path.empty() ? " The current directory." : path;
  int number = 912;
  ShowDialog(number, values);
}

// Tells that menus and help are not available, once the user has let go of
// every mouse button.
void ScreenLibraryUnavailable() {
  WaitButtonsReleased();
  DialogValues values;
  int number = 16;
  ShowDialog(number, values);
}
