// The open form: grid, undo grid, size, formulas, fields, header, file
// identity and flags, and the cursor and window state.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int kGridRows = 127;   // rows 1..127 (FormRows + 1 stays blank)
constexpr int kGridCols = 200;   // columns 1..200
constexpr int kMaxFormRows = 125;
constexpr int kMaxFormulas = 25;

// One grid row: cells 1..200, element 0 unused.
using GridRow = std::array<uint8_t, kGridCols + 1>;
// A whole grid: rows 1..127, element 0 unused.
using Grid = std::array<GridRow, kGridRows + 1>;

// One formula exactly as stored in the form file (48 bytes, little-endian).
#pragma pack(push, 1)
struct Formula {
  char label[10];
  char function;        // 'A' add, 'S' subtract, 'M' multiply, 'D' divide
  char format;          // 'C' currency, 'F' fixed, 'P' percentage
  int16_t decimals;     // 0..5
  int16_t resultRow, resultLeft, resultRight;
  uint8_t reserved1[8];
  int16_t firstRow, firstLeft, firstRight;
  int16_t secondRow, secondLeft, secondRight;
  uint8_t reserved2[8];
};
#pragma pack(pop)
static_assert(sizeof(Formula) == 48, "Formula records are 48 bytes");
static_assert(offsetof(Formula, function) == 10 && offsetof(Formula, decimals) == 12 &&
                  offsetof(Formula, resultRow) == 14 && offsetof(Formula, reserved1) == 20 &&
                  offsetof(Formula, firstRow) == 28 && offsetof(Formula, secondRow) == 34 &&
                  offsetof(Formula, secondRight) == 38 && offsetof(Formula, reserved2) == 40,
              "Formula fields sit at their file offsets");
static_assert(std::endian::native == std::endian::little,
              "Formula records are kept in memory as their little-endian file bytes");

// One fill-in field slot: [1] row*256+col of the first cell (0 = empty),
// [2] width, [3] kind; [0] unused.
using FieldDef = std::array<int16_t, 4>;

// The header kept in memory; the reserved bytes are carried as read.
struct FormHeader {
  std::string SequenceNumber = "0000000001";  // 10 characters
  std::string HelpFormName = std::string(8, ' ');
  std::string PcxName = std::string(8, ' ');
  uint8_t reserved9 = 0;
  std::array<uint8_t, 2> reserved31{};
  std::array<uint8_t, 3> reserved41{};
  std::array<uint8_t, 40> extension1Reserved{};  // first extension record, bytes 8..47
  std::array<uint8_t, 48> extension2{};          // second extension record
};

// What the form's file on disk looked like when the form was last loaded
// from it or saved to it: its modification time and size (`known` false
// when there is no such file).
struct FileStamp {
  bool known = false;
  long long seconds = 0, nanoseconds = 0, size = 0;
  bool operator==(const FileStamp&) const = default;
};

struct FormData {
  Grid FormGrid;
  Grid UndoGrid;
  int FormRows = 60;
  int FormCols = 80;
  int SizeCode = 1;
  std::array<Formula, kMaxFormulas + 1> FormulaTable;  // records 1..25
  int FormulaCount = 0;
  std::array<FieldDef, 41> FieldTable{};  // slots 0..40 (the editor uses 0..25)
  FormHeader Header;
  std::string FormFileName;  // with extension; empty for a new form
  std::string FormPath;      // directory; empty = current directory
  // FormFileName and FormPath are spelled as on disk (the locale's encoding);
  // the screen shows them in code page 437 (DiskNameToCp437).
  bool FormChanged = false;
  bool FilledOut = false;
  bool FillOutTyped = false;  // fields were typed into and the result is not saved
  FileStamp DiskStamp;        // FormPath + FormFileName at the last load or save
};

// Committed cursor and window set, its working copy, and the window rows.
struct CursorWindow {
  int TopRow = 1, LeftCol = 1, ScreenRow = 3, ScreenCol = 1, CursorRow = 1, CursorCol = 1;
  int NextTopRow = 1, NextLeftCol = 1, NextScreenRow = 3, NextScreenCol = 1, NextRow = 1,
      NextCol = 1;
  bool MarkingActive = false;
  int WindowTop = 3, WindowBottom = 23, WindowHeight = 21;
};

// ---- grid helpers (1-based, cut at column 200) ----
void ClearGrid(Grid& grid);
// Writes `text` into `row` from `col` on, replacing cells, cut at column 200.
void PutGridText(Grid& grid, int row, int col, std::string_view text);
// The 200 cells of a row as text.
std::string GridRowText(const Grid& grid, int row);
// The first `cols` (at most 200) cells of a row as text in `out`, whose
// storage a loop over the rows keeps.
void AssignGridRow(const Grid& grid, int row, size_t cols, std::string& out);

// ---- resets and validation ----
void ResetFormulaTable(FormData& form);  // zero all records, labels "@" + 9 blanks
void ResetFieldTable(FormData& form);    // all zero
void ResetForm(FormData& form);          // grids, formula table, field table
// Replaces an invalid sequence number of `header`: a text that sorts above
// ten blanks and starts with a code of 169 or less, else 0000000001.
void ValidateSequenceNumber(FormHeader& header);

// Printer-code marker characters: entry 1..30 for a marker code, 0 if none.
int PrinterCodeEntry(int code);
// The marker character of entry 1..30 (224..243, 14, 15, 18..25), 0 if none.
int PrinterCodeMarker(int entry);
