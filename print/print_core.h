// The print core: a form, its print settings and the printer codes in, the
// printer's bytes out, for each printer kind. It asks nothing and shows
// nothing; the caller's sink takes the bytes and may stop the job between
// rows (pause, abort, progress), and several forms may go one after another
// into one sink.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "model/form.h"
#include "print/laser.h"
#include "print/print_output.h"

// How one form is printed.
struct PrintSettings {
  int copies = 1;          // a laser printer makes the copies itself
  // L laser, Q Epson LQ, F Epson FX, O as-is, T translate; P PDF and N PNG
  // draw the laser kind's page, so their bytes are the laser stream
  char printerKind = 'L';
  int port = 1;            // 1..3: where the print command sends the bytes
  int overlayMode = 0;     // 0 normal, 1 overlay, -1 overlay with dot and pause
  bool landscape = false;  // laser: page length and landscape before the fonts
  std::string pageLengthCode;  // laser page length without its escape; none when empty
};

// One form to print: what it is printed from and where its picture is.
struct PrintJob {
  const FormData& form;          // grid, size, formulas and fields (overlay), PcxName
  PrintSettings settings;
  const PrinterCodes& printerCodes;
  std::string pictureDir;        // the directory of the form's picture ("" = current)
  // The picture as a run of jobs looked it up once (LaserPictureOf); null:
  // the job looks it up itself.
  const LaserPicture* picture = nullptr;
  // The laser rows of the run's previous form (a run of many forms of one
  // design passes the same cache to each); null: every row is made afresh.
  LaserLineCache* lineCache = nullptr;
};

// The points of a job at which the sink is asked whether to go on.
enum class PrintStep {
  Alignment,  // after the alignment dot (overlay -1)
  CopyStart,  // before the first row of a copy
  RowStart,   // before a row's bytes
  RowEnd,     // after a row's bytes
};

// Where a job stands at a step; rows count 1..lastRow, copies 1..copies
// (one for a laser job, whose printer makes the copies).
struct PrintProgress {
  PrintStep step = PrintStep::CopyStart;
  int copy = 0, copies = 0;
  int row = 0, lastRow = 0;
};

// Takes a job's bytes in order (`write` is required) and says at each step
// whether to go on (an empty `step` always goes on).
struct PrintSink {
  ByteWriter write;
  std::function<bool(const PrintProgress&)> step;
};

// Prints one form into the sink: the set-up of its kind, then every row up
// to the last non-blank one, once per copy, each copy ending with the page
// end. False when the sink stopped the job (nothing more was sent).
bool RunPrintJob(const PrintJob& job, const PrintSink& sink);
// All bytes of one form's job.
std::string PrintJobBytes(const PrintJob& job);

// The kinds whose job is the printed page drawn (PDF, PNG) rather than
// bytes for a printer.
constexpr char kPdfKind = 'P', kPngKind = 'N';
// The fillable PDF: the PDF kind's page with a field over each field.
constexpr char kPdfFormKind = 'A';
// Whether a kind sends the laser stream: the laser and the page kinds.
bool LaserStreamKind(char printerKind);

// Whether a laser print of the form offers landscape: the two landscape
// sizes, or a form wider than 80 columns.
bool LandscapeOffered(const FormData& form);
// The first bytes of every laser job (reset, portrait), sent before the
// landscape question.
std::string LaserResetBytes();
// The empty lines a laser job's set-up sends before the form's first row.
constexpr int kLaserSetUpLines = 2;
// The form row a laser job prints on its line `line` (line feeds since the
// job's reset); 0 or less for the set-up's lines.
constexpr int LaserLineRow(int line) { return line - kLaserSetUpLines + 1; }
// The last form row that is not blank; 0 when all are blank.
int LastPrintRow(const FormData& form);
// The print line of `row` for the settings: as wide as the form, overlay or
// translated as chosen, field placeholders blanked.
std::string PrintLine(const FormData& form, int row, const PrintSettings& settings);
// The same made in `line`, whose storage a loop over the rows keeps.
void PrintLine(const FormData& form, int row, const PrintSettings& settings, std::string& line);
// Whether an overlay print (overlay mode 1 or -1) of the form puts nothing
// on the paper: no field content, formula result or printer code in any of
// its print lines. False for a normal print.
bool OverlayPrintsNothing(const FormData& form, const PrintSettings& settings);
// Turns field placeholders (250) and their kind letters into blanks.
void BlankFieldMarkers(std::string& line);
// The overlay line of `row`: printer codes, code 252, field contents (slots
// 1.. of `fieldTable` up to the first empty one) and formula results of the
// row, blanks elsewhere; as wide as the form.
void OverlayLine(const FormData& form, int row, const std::array<FieldDef, 41>& fieldTable,
                 std::string& line);
// Why the picture of a laser job (laser, PDF, PNG) whose printed rows hold
// the picture marker is not printed, as one sentence naming the file ("The
// picture LOGO.PCX was not printed: there is no such file."); "" when it is
// printed or the job has no picture to print.
std::string PictureNotPrinted(const PrintJob& job);
