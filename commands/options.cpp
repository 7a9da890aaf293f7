// Options, colours, the printer-codes display and the companion program:
// the Options dialog with its Colors and Date & Time sub-dialogs, which
// write the configuration file, the full-screen list of the printer
// control codes, and the hand-over to the companion mail program.
#include "commands/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/cp437.h"
#include "console/system.h"
#include "console/terminal_backend.h"
#include "dialogs/catalogue.h"
#include "dialogs/dialog.h"
#include "model/editor_state.h"
#include "model/form.h"
#include "model/form_file.h"
#include "commands/file_commands.h"
#include "model/error_trap.h"
#include "model/file_io.h"
#include "model/program_state.h"
#include "model/settings.h"

namespace {

constexpr int kOptionsDialog = 3, kDateTimeDialog = 4, kNumbersDialog = 12;
constexpr int kRunCompanionQuestion = 11, kNoCompanionNotice = 111;
constexpr int kSaveReminder = 5, kInvalidNameNotice = 911;
constexpr int kColorsButton = 3, kDateTimeButton = 4, kNumbersButton = 5;

// Lines of the Options dialog.
constexpr int kSequenceLine = 6, kHelpFormLine = 7, kPcxLine = 8;
constexpr int kLines25 = 10, kLines43 = 11, kLines50 = 12;
constexpr int kSuppressZerosLine = 14, kThousandsLine = 16;
// Lines of the Date & Time dialog: the ten date formats of CB.cfg, then the
// three of the office settings.
constexpr int kFirstDateLine = 5, kLastDateLine = 14, kLastExtraDateLine = 17;
constexpr int kTime12Line = 20, kTime24Line = 21, kLanguageLine = 23;
// Lines of the Numbers & Currency dialog.
constexpr int kFirstStyleLine = 5, kMinusLine = 9, kCurrencyLine = 11, kBeforeLine = 13,
              kAfterLine = 14;

constexpr const char* kCompanionName = "PD.Exe";

// The Options dialog's values as the form, the screen and the configuration
// stand: the sequence number, the help-form and picture names, the screen
// lines of the window bottom `windowBottom` and the two formula boxes.
DialogValues OptionsValues(const std::string& sequenceNumber, int windowBottom) {
  DialogValues v(17);
  v[kSequenceLine] = sequenceNumber;
  v[kHelpFormLine] = form.Header.HelpFormName;
  v[kPcxLine] = form.Header.PcxName;
  const int lines = windowBottom + 2;
  v[lines == 43 ? kLines43 : lines == 50 ? kLines50 : kLines25] = RadioMark;
  if (Config.SuppressZeros == '2') v[kSuppressZerosLine] = CheckMark;
  if (Config.ThousandsSeparator == '2') v[kThousandsLine] = CheckMark;
  return v;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// `text` cut or padded with blanks to `width` characters.
std::string Fixed(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The configuration letter of a language list entry ("E"nglish -> "A",
// "G"erman -> "D", "S"panish -> "E", "F"rench, "I"talian); 0 for anything else.
char LanguageLetter(const std::string& entry) {
  for (char c : entry) {
    if (!std::isalpha(static_cast<unsigned char>(c))) continue;
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'E': return 'A';
      case 'G': return 'D';
      case 'S': return 'E';
      case 'F': return 'F';
      case 'I': return 'I';
      default: return 0;
    }
  }
  return 0;
}

// The list entry of a configuration language letter; empty for none.
std::string LanguageEntry(char letter) {
  switch (letter) {
    case 'A': return " English ";
    case 'D': return " German  ";
    case 'E': return " Spanish ";
    case 'F': return " French  ";
    case 'I': return " Italian ";
    default: return std::string();
  }
}

// The Date & Time dialog's values as the configuration stands: its date
// format (one outside 0-9 shows as "May 25, 1992", so that the group keeps a
// selection the keyboard can move), its time format (any value but "1" shows
// as 24-hour) and its language.
DialogValues DateTimeValues() {
  DialogValues v(24);
  const bool known = Config.DateFormat >= '0' && Config.DateFormat <= '9';
  if (Config.office.date != ExtraDate::None)
    v[kLastDateLine + static_cast<int>(Config.office.date)] = RadioMark;
  else
    v[kFirstDateLine + (known ? Config.DateFormat - '0' : 1)] = RadioMark;
  v[Config.TimeFormat == '1' ? kTime12Line : kTime24Line] = RadioMark;
  v[kLanguageLine] = LanguageEntry(Config.Language);
  return v;
}

// The Date & Time dialog, started from the current configuration; on
// confirmation the date format, language and time format go into the
// configuration record. False when cancelled.
bool DateTimeDialog() {
  DialogValues v = DateTimeValues();
  int result = kDateTimeDialog;
  ShowDialog(result, v);
  if (result == -1) return false;
  // One of the office settings' formats leaves CB.cfg's date format as it was.
  const char stored = Config.DateFormat;
  Config.DateFormat = '7';
  Config.office.date = ExtraDate::None;
  for (int i = kFirstDateLine; i <= kLastExtraDateLine; ++i) {
    if (v[i] != RadioMark) continue;
    if (i <= kLastDateLine) {
      Config.DateFormat = static_cast<char>('0' + (i - kFirstDateLine));
    } else {
      Config.DateFormat = stored;
      Config.office.date = static_cast<ExtraDate>(i - kLastDateLine);
    }
    break;
  }
  if (char letter = LanguageLetter(v[kLanguageLine])) Config.Language = letter;
  Config.TimeFormat = v[kTime24Line] == RadioMark ? '2' : '1';
  return true;
}

// The Numbers & Currency dialog's values as the office settings stand.
DialogValues NumbersValues() {
  DialogValues v(15);
  v[kFirstStyleLine + static_cast<int>(Config.office.numberStyle)] = RadioMark;
  if (Config.office.leadingMinus) v[kMinusLine] = CheckMark;
  v[kCurrencyLine] = Config.office.currency;
  v[Config.office.currencyAfter ? kAfterLine : kBeforeLine] = RadioMark;
  return v;
}

// The Numbers & Currency dialog, started from the office settings; on
// confirmation its answers go into them. A currency symbol that cannot be
// used (blank, digits, the marks of numbers, a printer-code marker) sounds
// the error beep and the dialog shows again with the symbol as it was.
// False when cancelled.
bool NumbersDialog() {
  DialogValues v = NumbersValues();
  for (;;) {
    int result = kNumbersDialog;
    ShowDialog(result, v);
    if (result == -1) return false;
    const std::string symbol = TrimSpacesAndNuls(v[kCurrencyLine]);
    if (UsableCurrencySymbol(symbol)) {
      OfficeSettings& o = Config.office;
      for (int i = 0; i < 3; ++i)
        if (v[kFirstStyleLine + i] == RadioMark) o.numberStyle = static_cast<NumberStyle>(i);
      o.leadingMinus = v[kMinusLine] == CheckMark;
      o.currency = symbol;
      o.currencyAfter = v[kAfterLine] == RadioMark;
      return true;
    }
    ErrorBeep();
    v[kCurrencyLine] = Config.office.currency;
  }
}

// A typed help-form or picture name as stored in the header (8 characters,
// capitals).
std::string StoredName(const std::string& typed) { return Fixed(Upper(typed), 8); }

// Checks the typed help-form and picture names; the first one that is not a
// plain file name gets the invalid-name notice and its field is put back to
// the form's name, for the user to enter it again. False when one was refused.
bool NamesArePlain(DialogValues& v) {
  const int lines[] = {kHelpFormLine, kPcxLine};
  const std::string* current[] = {&form.Header.HelpFormName, &form.Header.PcxName};
  for (int i = 0; i < 2; ++i) {
    if (IsPlainFormName(StoredName(v[lines[i]]))) continue;
    DialogValues values(6);
    values[1] = TrimSpacesAndNuls(v[lines[i]]);
    int number = kInvalidNameNotice;
    ShowDialog(number, values);
    v[lines[i]] = *current[i];
    return false;
  }
  return true;
}

// The sample box in the current colour.
void DrawColourSample(int h, int colour) {
  std::string title = " Sample Window:  ABCD ";
  for (int c : {218, 201, 177, 221, 223}) {
    title.push_back(static_cast<char>(c));
    title.push_back(' ');
  }
  DrawBox(title, ' ', h - 3, 15, h + 1, 65, 2, colour, colour, colour);
}

// The key label written before field `field` (2..31) of the descriptions:
// the key's name and the marker character that stands for it in a form.
std::string KeyLabel(int field) {
  const int n = field - 1;  // printer code entry 1..30
  std::string label;
  int marker = 0;
  if (n <= 9) {
    label = " Alt- " + std::to_string(n) + " ";
    marker = 223 + n;
  } else if (n == 10) {
    label = " Alt- 0 ";
    marker = 233;
  } else if (n <= 19) {
    label = " Alt-F" + std::to_string(n - 10) + " ";
    marker = 223 + n;
  } else if (n == 20) {
    label = "Alt-F10 ";
    marker = 243;
  } else {
    const int f = n - 20;  // Shift-F1 .. Shift-F10
    label = "Shift-F" + std::to_string(f) + " ";
    marker = f <= 2 ? 13 + f : 15 + f;
  }
  label.push_back(static_cast<char>(marker));
  return label;
}

// Shows one 512-byte block of the printer-codes file shifted `shift` columns
// right; the first block gets the title and the key labels.
void ShowPrinterCodeBlock(const std::string& block, int shift, bool labels, int colour) {
  auto bytes = [&](size_t offset, size_t size) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size && offset + i < block.size(); ++i) out[i] = block[offset + i];
    return out;
  };
  // The title is the first block's: the second's would stand over its end
  // (15 columns right of a 21-character title) and garble both.
  if (labels) WriteText(3, 8 + shift, colour, bytes(1, 21));
  for (int field = 1; field <= 31; ++field) {
    int row = 3, col = 45, labelGap = 11;
    if (field >= 2 && field <= 21) {
      row = field + 3;
      col = 15;
    } else if (field >= 22) {
      row = field - 17;
      col = 54;
      labelGap = 12;
    }
    col += shift;
    WriteText(row, col, colour, bytes(22 + static_cast<size_t>(field - 1) * 10, 10));
    if (labels && field >= 2) WriteText(row, col - labelGap, colour, KeyLabel(field));
  }
}

}  // namespace

int ColourAttribute(int fg, int bg) { return fg + (bg & 7) * 16 + (fg & 16) * 7; }

bool IsPlainFormName(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

// The Options dialog and what its answers set; see options.h.
void OptionsDialog(std::string& sequenceNumber, int& lines) {
  DialogValues v = OptionsValues(sequenceNumber, lines);
  int result = -1;
  do {
    result = kOptionsDialog;
    ShowDialog(result, v);
    if (result == -1) {
      lines = -1;
      return;
    }
  } while (!NamesArePlain(v));
  if (result == kColorsButton) {
    ColourDialog(lines);
  } else if (result == kDateTimeButton) {
    if (!DateTimeDialog()) return;
  } else if (result == kNumbersButton) {
    if (!NumbersDialog()) return;
  }
  form.Header.HelpFormName = StoredName(v[kHelpFormLine]);
  form.Header.PcxName = StoredName(v[kPcxLine]);
  sequenceNumber = Fixed(v[kSequenceLine], 10);
  lines = v[kLines43] == RadioMark ? 43 : v[kLines50] == RadioMark ? 50 : 25;
  Config.SuppressZeros = v[kSuppressZerosLine] == CheckMark ? '2' : '1';
  Config.ThousandsSeparator = v[kThousandsLine] == CheckMark ? '2' : '1';
  SaveConfig();
}

// The Change Colors box; see options.h.
void ColourDialog(int windowBottom) {
  const int h = windowBottom / 2 + 1;
  CellBuffer saved;
  SaveRect(h - 5, 8, h + 7, 74, saved);
  DrawBox("", ' ', h - 4, 10, h + 7, 74, 255, 8, 8, 8);
  DrawBox(" Change Colors ", ' ', h - 5, 8, h + 6, 72, 6, 127, 120, 112);
  const std::string bar = "\xB3";
  WriteText(h + 3, 11, 112,
            bar + "F1" + bar + " = Foreground  " + bar + "F2" + bar + " = Background  " + bar +
                "F3" + bar + " = Palette  " + bar + "Done" + bar);
  WriteText(h + 5, 10, 112, "Changing palettes may cause temporary blinking. Done=fixes it.");

  int colour = ed.NormalColour & 0xFF;
  bool first = true;
  for (;;) {
    const bool bright = Config.BrightBackground != 0;
    int bg = (colour / 16) & 7;
    int fg = colour % 16 + (bright ? 16 : 0);
    if (first) {
      MouseShow();
      first = false;
    } else {
      int row = 0, col = 0;
      int k = WaitKey(row, col);
      if (k == key::MouseLeft) {
        k = 0;
        if (row == h + 3) {
          if (col >= 11 && col <= 27) k = key::F1;
          else if (col >= 30 && col <= 46) k = key::F2;
          else if (col >= 49 && col <= 62) k = key::F3;
          else if (col >= 65 && col <= 70) k = key::Esc;
        }
      }
      if (k == key::Enter || k == key::Esc || k == key::MouseRight) break;
      if (k == key::F1) {
        fg = ((fg + 1) & 15) + (bright ? 16 : 0);
      } else if (k == key::F2) {
        bg = (bg + 1) & 7;
      } else if (k == key::F3 && VideoAdapter() > 2) {
        const bool on = !bright;
        Config.BrightBackground = on ? -1 : 0;
        if (on && fg <= 15) fg += 16;
        if (!on && fg > 15) fg -= 16;
        SetBrightBackground(on ? 1 : 0);
      }
    }
    colour = ColourAttribute(fg, bg);
    DrawColourSample(h, colour);
  }
  MouseHide();
  Config.ScreenColour = static_cast<uint8_t>(colour);
  ed.NormalColour = colour;
  RestoreRect(h - 5, 8, h + 7, 74, saved);
}

// The full-screen list of the printer control codes of CB-Ptr.Xfg:
// descriptions with their keys on the left, the codes beside them.
void PrinterCodesViewer() {
  const int colour = ed.NormalColour;
  DrawBox(std::string("Printer control codes in ") + kPrinterCodesFileName + "  " +
              "Press any key to continue. . .",
          ' ', 1, 1, 25, 80, 2, colour, colour, 112);
  std::string bytes, refusal;
  if (!ReadPrinterCodesFile(bytes, refusal)) {
    if (!refusal.empty()) BottomLineNotice(refusal + ".  Press a key");
    else FileNotFound(kPrinterCodesFileName, "");
    return;
  }
  const std::string_view all(bytes);
  const size_t block = kPrinterCodeBlockSize;
  ShowPrinterCodeBlock(std::string(all.substr(0, block)), 0, true, colour);
  ShowPrinterCodeBlock(std::string(all.substr(std::min(all.size(), block))), 15, false, colour);
  MouseShow();
  int row = 0, col = 0;
  WaitKey(row, col);
  MouseHide();
}

std::string CompanionProgramPath(std::string* refused) {
  if (refused) refused->clear();
  const std::string name = ExistingPathIgnoringCase(kCompanionName);
  std::string why;
  int fd = OpenTrustedFile(name, O_PATH, why);
  if (fd < 0) {
    if (refused && !why.empty())
      *refused = std::string(kCompanionName) + " refused, " + why + ".  Press a key";
    return std::string();
  }
  ::close(fd);
  if (::access(name.c_str(), X_OK) != 0) return std::string();
  return "./" + name;
}

// Hands the machine to the companion program; see options.h.
void HandOverToCompanion(const std::string& path) {
  // Every file this program holds closes with the hand-over.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  MouseHide();
  Flush();
  RestoreTerminal();
  const std::string name = kCompanionName;
  char* const argv[] = {const_cast<char*>(name.c_str()), nullptr};
  ::execv(path.c_str(), argv);
  std::fprintf(stderr, "%s could not be started: %s\n", kCompanionName, std::strerror(errno));
  std::_Exit(1);
}

// Options menu item 7: the companion mail program replaces this one.
void RunCompanion() {
  std::string refused;
  const std::string path = CompanionProgramPath(&refused);
  if (!refused.empty()) {
    BottomLineNotice(DiskNameToCp437(refused));
    return;
  }
  if (path.empty()) {
    AskDialog(kNoCompanionNotice);
    return;
  }
  if (AskDialog(kRunCompanionQuestion) != 1) return;
  // A changed form is offered for saving first; the hand-over goes ahead
  // only when it was saved or the user chose not to.
  if (form.FormChanged && !form.FilledOut) {
    const int answer = AskDialog(kSaveReminder);
    if (answer == -1) return;
    if (answer == 1) {
      SaveCommand();
      if (form.FormChanged) return;
    }
  }
  HandOverToCompanion(path);
}
