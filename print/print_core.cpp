// The print core: the set-up of each printer kind, the print lines of the
// form's rows, the rows sent as laser, Epson or text output, once per copy.
#include "print/print_core.h"

#include <cstdint>

#include "console/system.h"
#include "print/epson.h"
#include "print/laser.h"
#include "print/page_length.h"
#include "print/pcx_print.h"

namespace {

constexpr char kEsc = 27;
constexpr uint8_t kPlaceholder = 250;
constexpr uint8_t kShadeDelimiter = 247;
constexpr uint8_t kEpsonTabStop = 252;

// `value` kept within low..high (low when high is below it).
int Within(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}

// Whether a cell is a printer-code marker.
bool IsPrinterCode(uint8_t c) { return PrinterCodeEntry(c) != 0; }

// Line characters as ASCII for the Translate kind; the shading delimiter,
// which means something to laser printers only, becomes a blank too.
void TranslateLine(std::string& line) {
  AsciiBoxChars(line);
  for (char& c : line)
    if (static_cast<uint8_t>(c) == kShadeDelimiter) c = ' ';
}

// A text line as it is: printer-code characters become a blank and their
// entry; then carriage return and line feed.
std::string TextLineBytes(const std::string& line, const PrinterCodes& codes) {
  std::string out;
  out.reserve(line.size() + 2);
  for (unsigned char c : line) {
    if (IsPrinterCode(c)) {
      out += ' ';
      out += PrinterCodeBytes(codes, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\r\n";
}

// The set-up bytes of the kind, with the laser copies count.
std::string SetUpBytes(const PrintSettings& s) {
  if (LaserStreamKind(s.printerKind)) {
    std::string bytes = LaserResetBytes();
    if (s.landscape) {
      bytes += PageLengthBytes(s.pageLengthCode);
      bytes += "\x1B&l1O";
    }
    return bytes + "\x1B(8U\x1B(s0p10h12v0s0b3T\x1B&l1E\x1B&a0R\x1B&a0L\x1B&l " +
           std::to_string(s.copies) + "X\r\n\r\n";
  }
  // The LQ also selects its PC437 character table (ESC t 1), so that the
  // letters above 127 print as the screen shows them; the FX has none.
  if (s.printerKind == 'Q') return "\x1B@\x1BP\x1B" "2\x1BU\x01\x1Bt\x01";
  if (s.printerKind == 'F') return "\x1B@\x1BP\x1B" "2\x1BU\x01";
  return {};
}

// Asks the sink at a step; an empty step function goes on.
bool Step(const PrintSink& sink, const PrintProgress& progress) {
  return !sink.step || sink.step(progress);
}

}  // namespace

// L, P and N.
bool LaserStreamKind(char printerKind) {
  return printerKind == 'L' || printerKind == kPdfKind || printerKind == kPngKind ||
         printerKind == kPdfFormKind;
}

// Landscape sizes 4 and 5, or more than 80 columns.
bool LandscapeOffered(const FormData& form) {
  return form.SizeCode == 4 || form.SizeCode == 5 || form.FormCols > 80;
}

// ESC "E" ESC "&l0l0O".
std::string LaserResetBytes() { return "\x1B" "E" "\x1B&l0l0O"; }

// The last row, searching up from the form's last row, with a non-blank cell.
int LastPrintRow(const FormData& form) {
  const int cols = Within(form.FormCols, 0, kGridCols);
  for (int row = Within(form.FormRows, 0, kGridRows); row >= 1; --row)
    for (int c = 1; c <= cols; ++c)
      if (form.FormGrid[row][c] != ' ') return row;
  return 0;
}

// Blanks every placeholder with the kind letters that follow it.
void BlankFieldMarkers(std::string& line) {
  for (size_t i = 0; (i = line.find(static_cast<char>(kPlaceholder), i)) != std::string::npos; ++i) {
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

// Builds the overlay line of `row` from the form's grid.
void OverlayLine(const FormData& form, int row, const std::array<FieldDef, 41>& fieldTable,
                 std::string& line) {
  const int cols = Within(form.FormCols, 0, kGridCols);
  line.assign(cols, ' ');
  const GridRow& cells = form.FormGrid[row];
  // Copies `width` cells from column `col`, kept within the form.
  auto copyCells = [&](int col, int width) {
    for (int c = col; c < col + width && c <= cols; ++c) line[c - 1] = static_cast<char>(cells[c]);
  };
  for (int c = 1; c <= cols; ++c)
    if (IsPrinterCode(cells[c]) || cells[c] == kEpsonTabStop)
      line[c - 1] = static_cast<char>(cells[c]);
  for (size_t slot = 1; slot < fieldTable.size() && fieldTable[slot][1] != 0; ++slot) {
    int position = fieldTable[slot][1];
    if (position / 256 != row) continue;
    copyCells(Within(position % 256, 1, cols), Within(fieldTable[slot][2], 1, cols));
  }
  for (int f = 1; f <= form.FormulaCount && f <= kMaxFormulas; ++f) {
    const Formula& formula = form.FormulaTable[f];
    if (formula.resultRow != row) continue;
    int left = Within(formula.resultLeft, 1, cols);
    int right = Within(formula.resultRight, 1, cols);
    copyCells(left, right - left + 1);
  }
}

// The overlay or plain (translated) line of a row, placeholders blanked.
std::string PrintLine(const FormData& form, int row, const PrintSettings& settings) {
  std::string line;
  PrintLine(form, row, settings, line);
  return line;
}

// Makes the line in the caller's string.
void PrintLine(const FormData& form, int row, const PrintSettings& settings, std::string& line) {
  if (settings.overlayMode != 0) {
    OverlayLine(form, row, form.FieldTable, line);
  } else {
    AssignGridRow(form.FormGrid, row, static_cast<size_t>(Within(form.FormCols, 0, kGridCols)), line);
    if (settings.printerKind == 'T') TranslateLine(line);
  }
  BlankFieldMarkers(line);
}

// Every overlay line up to the last row is blank.
bool OverlayPrintsNothing(const FormData& form, const PrintSettings& settings) {
  if (settings.overlayMode == 0) return false;
  for (int row = 1, last = LastPrintRow(form); row <= last; ++row)
    if (PrintLine(form, row, settings).find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

// Set-up, the alignment dot, then the rows of each copy and its page end.
bool RunPrintJob(const PrintJob& job, const PrintSink& sink) {
  const PrintSettings& s = job.settings;
  const char kind = s.printerKind;
  const bool laser = LaserStreamKind(kind), epson = kind == 'Q' || kind == 'F';
  if (const std::string setUp = SetUpBytes(s); !setUp.empty() && !sink.write(setUp)) return false;

  PrintProgress progress;
  progress.copies = laser ? 1 : s.copies;
  progress.lastRow = LastPrintRow(job.form);
  if (s.overlayMode == -1) {
    progress.step = PrintStep::Alignment;
    if (!sink.write(".\b") || !Step(sink, progress)) return false;
  }

  LaserPicture picture;
  if (laser) picture = job.picture ? *job.picture : LaserPictureOf(job.form.Header.PcxName, job.pictureDir);
  LineSpacingPair spacing = InitialLineSpacing(kind);
  std::string line;
  for (progress.copy = 1; progress.copy <= progress.copies; ++progress.copy) {
    bool shadeHeight = false;
    progress.row = 0;
    progress.step = PrintStep::CopyStart;
    if (!Step(sink, progress)) return false;
    for (progress.row = 1; progress.row <= progress.lastRow; ++progress.row) {
      progress.step = PrintStep::RowStart;
      if (!Step(sink, progress)) return false;
      PrintLine(job.form, progress.row, s, line);
      bool going;
      if (laser) {
        LaserRowBytes* cached = nullptr;
        if (job.lineCache) {
          if (job.lineCache->size() <= static_cast<size_t>(progress.row))
            job.lineCache->resize(progress.row + 1);
          cached = &(*job.lineCache)[progress.row];
        }
        going = LaserLine(line, shadeHeight, picture, job.printerCodes, sink.write, cached);
      } else if (epson) {
        going = EpsonLine(line, kind, spacing, job.printerCodes, sink.write);
      } else {
        going = sink.write(TextLineBytes(line, job.printerCodes));
      }
      progress.step = PrintStep::RowEnd;
      if (!going || !Step(sink, progress)) return false;
    }
    if (!sink.write(laser ? "\x1B" "E" : "\f")) return false;
  }
  return true;
}

// Collects the bytes of a job that nothing stops.
std::string PrintJobBytes(const PrintJob& job) {
  std::string bytes;
  RunPrintJob(job, {[&](std::string_view piece) {
                      bytes += piece;
                      return true;
                    },
                    {}});
  return bytes;
}

// What keeps a laser job's picture off the page, for a message; see print_core.h.
std::string PictureNotPrinted(const PrintJob& job) {
  if (!LaserStreamKind(job.settings.printerKind)) return "";
  bool marker = false;
  for (int row = 1, last = LastPrintRow(job.form); row <= last && !marker; ++row)
    marker = PrintLine(job.form, row, job.settings).find('\x03') != std::string::npos;
  if (!marker) return "";
  const std::string name = PictureFileName(job.form.Header.PcxName);
  if (name.empty()) return "The picture was not printed: the form names no picture (Alt-O).";
  const std::string why = PictureProblem(job.pictureDir, name);
  if (why.empty()) return "";
  return "The picture " + name + " was not printed: " + why + ".";
}
