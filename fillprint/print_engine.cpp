// The print engine: print options, printer set-up and the row-by-row print
// run with progress, pause and abort.
#include "fillprint/print_engine.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/system.h"
#include "dialogs/catalogue.h"
#include "editor/editor_state.h"
#include "fillprint/epson.h"
#include "fillprint/error_trap.h"
#include "fillprint/file_io.h"
#include "fillprint/laser.h"
#include "fillprint/settings.h"

DialogValues PrintOptionValues;

namespace {

constexpr char kEsc = 27;
constexpr int kMessageColour = 112;

PrinterStatusFunction statusForTest = nullptr;

// A number as it appears in the progress messages: a blank (or the minus
// sign) before it and a blank after it.
std::string NumberText(int n) { return (n < 0 ? "" : " ") + std::to_string(n) + " "; }

// The integer value at the start of a typed text (blanks skipped, 0 when
// there are no digits).
int IntegerValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 10000)
    value = value * 10 + (text[i++] - '0');
  return negative ? -value : value;
}

// Whether a check box or radio value is set.
bool Ticked(const std::string& value) { return !value.empty() && value != " "; }

// The status byte of a port's configured target; `problem` says why a
// target that cannot be opened is not ready.
int PortStatus(int port, std::vector<std::string>& problem) {
  problem.clear();
  if (statusForTest) return statusForTest(port);
  const std::string target = PrinterPortTarget(port);
  std::string why;
  int status = PrinterStatusOf(target, &why);
  if (!why.empty()) problem = {"LPT" + std::to_string(port) + " = " + target, why};
  return status;
}

// The printer-error question, with what is wrong shown in it: 1 Try Again,
// 3 Switch Printer Ports, -1 Cancel. Its answer reuses the print options'
// storage, so they start again from their defaults.
int PrinterErrorQuestion(const std::vector<std::string>& problem) {
  ErrorBeep();
  PrintOptionValues.clear();
  DialogValues values(6);
  for (size_t i = 0; i < problem.size() && i < 4; ++i) {
    if (values.size() < 5 + i) values.resize(5 + i);
    values[4 + i] = problem[i];
  }
  int number = 101;
  ShowDialog(number, values);
  return number;
}

// Ready: bit 7 (not busy) set and bit 5 (paper out) clear.
bool PrinterReady(int status) { return (status & 0x80) != 0 && (status & 0x20) == 0; }

// Reads the answers of the print-options dialog.
void ReadPrintOptions(const DialogValues& v, PrintSettings& s) {
  s.copies = IntegerValue(v[4]);
  static const char kinds[] = {'L', 'Q', 'F', 'O', 'T'};
  s.printerKind = 'L';
  for (int i = 0; i < 5; ++i)
    if (v[6 + i] == RadioMark) s.printerKind = kinds[i];
  s.port = 1;
  for (int i = 0; i < 3; ++i)
    if (v[13 + i] == RadioMark) s.port = 1 + i;
  s.overlayMode = 0;
  if (Ticked(v[17])) s.overlayMode = Ticked(v[18]) ? -1 : 1;
}

// The bytes a printer-code character sends: its table entry without
// leading and trailing blanks and NULs (nothing for a code with no entry).
std::string PrinterCodeBytes(uint8_t code) {
  int entry = PrinterCodeEntry(code);
  if (entry < 1 || entry >= static_cast<int>(PrinterCodeTable.size())) return {};
  return TrimSpacesAndNuls(PrinterCodeTable[entry]);
}

// Whether a cell is a printer-code marker.
bool IsPrinterCode(uint8_t c) { return PrinterCodeEntry(c) != 0; }

// Sends a text line as it is: printer-code characters become a blank and
// their entry; then carriage return and line feed.
void TextLine(const std::string& line, PrinterChannel& channel) {
  std::string out;
  out.reserve(line.size() + 2);
  for (unsigned char c : line) {
    if (IsPrinterCode(c)) {
      out += ' ';
      out += PrinterCodeBytes(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += "\r\n";
  WritePrinter(channel, out);
}

// The print line of `row` for the chosen kind, placeholders blanked.
std::string BuildLine(int row, const PrintSettings& s) {
  std::string line;
  if (s.overlayMode != 0) {
    OverlayLine(row, line, form.FieldTable);
  } else {
    line = GridRowText(form.FormGrid, row).substr(0, form.FormCols);
    if (s.printerKind == 'T') AsciiBoxChars(line);
  }
  BlankFieldMarkers(line);
  return line;
}

// Asks about landscape for a wide laser print and sends the page length
// and landscape commands; false when the user cancels.
bool LaserLandscape(PrinterChannel& channel) {
  if (form.SizeCode != 4 && form.SizeCode != 5 && form.FormCols <= 80) return true;
  int answer = AskDialog(9);
  if (answer == -1) return false;
  if (answer != 1) return true;
  DialogValues values(6);
  values[5] = ed.LaserPageLength;
  int number = 927;
  ShowDialog(number, values);
  if (number == -1) return false;
  std::string code = values[5];
  while (!code.empty() && code.back() == ' ') code.pop_back();
  ed.LaserPageLength = code;
  if (!code.empty()) WritePrinter(channel, std::string(1, kEsc) + code);
  WritePrinter(channel, "\x1B&l1O");
  return true;
}

// Sends the printer set-up for the kind; false when the user cancels.
bool PrinterSetUp(PrintSettings& s, PrinterChannel& channel, LineSpacingPair& spacing) {
  if (s.printerKind == 'L') {
    WritePrinter(channel, "\x1B" "E" "\x1B&l0l0O");
    if (!LaserLandscape(channel)) return false;
    WritePrinter(channel, "\x1B(8U\x1B(s0p10h12v0s0b3T\x1B&l1E\x1B&a0R\x1B&a0L\x1B&l " +
                              std::to_string(s.copies) + "X\r\n\r\n");
    s.copies = 1;
  } else if (s.printerKind == 'Q' || s.printerKind == 'F') {
    WritePrinter(channel, "\x1B@\x1BP\x1B" "2\x1BU\x01");
    spacing = InitialLineSpacing(s.printerKind);
  }
  if (s.overlayMode == -1) {
    WritePrinter(channel, ".\b");
    if (AskDialog(102) == -1) return false;
  }
  return true;
}

// Looks for the pause and abort keys between rows; false to abort.
bool CheckPause(int copy, int copies) {
  int row = 0, col = 0;
  int key = PollKey(row, col);
  if (key == 0) return true;
  if (key == 27) return false;
  if (AskDialog(955) == -1) return false;
  PrintingBox(copy, copies);
  return true;
}

// Prints every copy; false when the user aborted.
bool PrintCopies(const PrintSettings& s, PrinterChannel& channel, LineSpacingPair& spacing) {
  int lastRow = LastPrintRow();
  for (int copy = 1; copy <= s.copies; ++copy) {
    bool shadeHeight = false;
    PrintingBox(copy, s.copies);
    for (int row = 1; row <= lastRow; ++row) {
      WriteText(13, 25, kMessageColour,
                "Printing Line " + NumberText(row) + " of " + NumberText(lastRow));
      std::string line = BuildLine(row, s);
      if (s.printerKind == 'L')
        LaserLine(line, shadeHeight, channel);
      else if (s.printerKind == 'Q' || s.printerKind == 'F')
        EpsonLine(line, channel, s.printerKind, spacing);
      else
        TextLine(line, channel);
      if (channel.stopped || !CheckPause(copy, s.copies)) return false;
    }
    WritePrinter(channel, s.printerKind == 'L' ? "\x1B" "E" : "\f");
  }
  return true;
}

}  // namespace

// Replaces the printer-status test (tests only).
void SetPrinterStatusForTest(PrinterStatusFunction status) { statusForTest = status; }

// Asks for copies, printer kind, port and overlay, then tests the printer.
bool PrintOptions(PrintSettings& settings) {
  while (true) {
    int number = 10;
    ShowDialog(number, PrintOptionValues);
    if (number != 1) return false;
    ReadPrintOptions(PrintOptionValues, settings);
    if (settings.copies <= 0) return false;
    if (ed.PrinterPort.size() < 4) ed.PrinterPort = "LPT1:BIN";
    ed.PrinterPort[3] = static_cast<char>('0' + settings.port);
    std::string refused;
    PrinterPortTarget(settings.port, &refused);
    if (!refused.empty() && !statusForTest) BottomLineNotice(refused);
    bool switchPorts = false;
    std::vector<std::string> problem;
    while (!PrinterReady(PortStatus(settings.port, problem))) {
      number = PrinterErrorQuestion(problem);
      if (number == -1) return false;
      if (number == 3) {
        switchPorts = true;
        break;
      }
    }
    if (!switchPorts) return true;
  }
}

// Blanks every placeholder with the kind letters that follow it.
void BlankFieldMarkers(std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (static_cast<uint8_t>(line[i]) != 250) continue;
    std::string_view rest = std::string_view(line).substr(i + 1);
    size_t n = 1;
    if (rest.starts_with("NR") || rest.starts_with("TR"))
      n = 3;
    else if (!rest.empty() && (rest[0] == 'N' || rest[0] == 'T' || rest[0] == 'R'))
      n = 2;
    line.replace(i, n, n, ' ');
    i += n - 1;
  }
}

// Builds the overlay line of `row` from the grid.
void OverlayLine(int row, std::string& line, const std::array<FieldDef, 41>& fieldTable) {
  int cols = form.FormCols;
  line.assign(cols, ' ');
  const GridRow& cells = form.FormGrid[row];
  // Copies `width` cells from column `col`, kept within the form.
  auto copyCells = [&](int col, int width) {
    for (int c = col; c < col + width && c <= cols; ++c) line[c - 1] = static_cast<char>(cells[c]);
  };
  for (int c = 1; c <= cols; ++c)
    if (IsPrinterCode(cells[c]) || cells[c] == 252) line[c - 1] = static_cast<char>(cells[c]);
  for (size_t slot = 1; slot < fieldTable.size() && fieldTable[slot][1] != 0; ++slot) {
    int position = fieldTable[slot][1];
    if (position / 256 != row) continue;
    copyCells(Clamp(position % 256, 1, cols), Clamp(fieldTable[slot][2], 1, cols));
  }
  for (int f = 1; f <= form.FormulaCount && f <= kMaxFormulas; ++f) {
    const Formula& formula = form.FormulaTable[f];
    if (formula.resultRow != row) continue;
    int left = Clamp(formula.resultLeft, 1, cols);
    int right = Clamp(formula.resultRight, 1, cols);
    copyCells(left, right - left + 1);
  }
}

// Shows the pause box and the copy being printed.
void PrintingBox(int copy, int copies) {
  AskDialog(199);
  WriteText(11, 25, kMessageColour,
            "Printing Copy " + NumberText(copy) + " of " + NumberText(copies));
}

// The last row, searching up from the form's last row, with a non-blank cell.
int LastPrintRow() {
  for (int row = form.FormRows; row >= 1; --row)
    for (int c = 1; c <= form.FormCols; ++c)
      if (form.FormGrid[row][c] != ' ') return row;
  return 0;
}

// The print command.
void PrintForm() {
  int cursorRow = win.CursorRow, cursorCol = win.CursorCol;
  int lines = Screen().rows;
  CellBuffer saved;
  SaveRect(1, 1, lines, 80, saved);
  PrintSettings settings;
  // A port that cannot be opened or a print command that fails asks the
  // printer-error question: Try Again prints again, Switch Printer Ports
  // asks the options again, Cancel ends the command.
  bool askOptions = true;
  while (!askOptions || PrintOptions(settings)) {
    PrintSettings run = settings;
    PrinterChannel channel = OpenPrinterPort(run.port);
    if (channel.fd >= 0) {
      try {
        LineSpacingPair spacing;
        // A job given up (cancelled or aborted) also ends its print command.
        if (!PrinterSetUp(run, channel, spacing) || !PrintCopies(run, channel, spacing))
          channel.cancelled = true;
      } catch (...) {
        ClosePrinterPort(channel);
        throw;
      }
      ClosePrinterPort(channel);
    }
    if (channel.problem.empty()) break;
    RestoreRect(1, 1, lines, 80, saved);
    int answer = PrinterErrorQuestion(channel.problem);
    if (answer == -1) break;
    askOptions = answer == 3;
  }
  RestoreRect(1, 1, lines, 80, saved);
  win.CursorRow = cursorRow;
  win.CursorCol = cursorCol;
}
