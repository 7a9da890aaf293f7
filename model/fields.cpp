// The fill-in fields of a form: scan, sequence number and field storing, on
// the form passed in.
#include "model/fields.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kPlaceholder = 250;

// The text without trailing blanks.
std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Number of cells a text written from `col` takes before column 200 cuts it.
int WrittenLength(const std::string& text, int col) {
  return std::max(0, std::min(static_cast<int>(text.size()), kGridCols + 1 - col));
}

// An ASCII letter as a capital; other bytes unchanged.
uint8_t UpperByte(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// Column (1-based) where `code` first stands in a grid row, ignoring letter
// case; 0 when it does not. The row is read in place, the candidates found
// by the code's first letter in either case.
int FindCode(const GridRow& g, const std::string& code) {
  const int length = static_cast<int>(code.size());
  if (length == 0 || length > kGridCols) return 0;
  const uint8_t upper = UpperByte(static_cast<uint8_t>(code[0]));
  const uint8_t lower = upper >= 'A' && upper <= 'Z' ? static_cast<uint8_t>(upper - 'A' + 'a') : upper;
  const uint8_t* cells = g.data() + 1;
  const size_t last = static_cast<size_t>(kGridCols - length);  // the last start, 0-based
  size_t at = 0;
  while (at <= last) {
    const auto* a = static_cast<const uint8_t*>(std::memchr(cells + at, upper, last + 1 - at));
    const auto* b = upper == lower ? nullptr
                                   : static_cast<const uint8_t*>(std::memchr(cells + at, lower, last + 1 - at));
    const uint8_t* hit = !a ? b : !b ? a : std::min(a, b);
    if (!hit) return 0;
    at = static_cast<size_t>(hit - cells);
    int i = 1;
    while (i < length && UpperByte(cells[at + i]) == UpperByte(static_cast<uint8_t>(code[i]))) ++i;
    if (i == length) return static_cast<int>(at) + 1;
    ++at;
  }
  return 0;
}

// One placeholder run of a row as the scan reads it.
struct PlaceholderRun {
  int col, width, kind;
};

// The placeholder runs of a grid row, left to right; the kind letters after
// the first placeholder of each of the first `letterRuns` runs are read and
// turned into placeholders (the runs after them are not the scan's).
std::vector<PlaceholderRun> ReadPlaceholderRuns(GridRow& g, int letterRuns) {
  std::vector<PlaceholderRun> runs;
  int col = 1;
  while (col <= kGridCols) {
    if (g[col] != kPlaceholder) {
      // The next placeholder, found without looking at every cell.
      const void* next = std::memchr(g.data() + col, kPlaceholder, kGridCols + 1 - col);
      if (!next) break;
      col = static_cast<int>(static_cast<const uint8_t*>(next) - g.data());
      continue;
    }
    int kind = KindText;
    if (col + 1 < kGridCols && static_cast<int>(runs.size()) < letterRuns) {
      uint8_t a = g[col + 1], b = g[col + 2];
      if ((a == 'N' || a == 'T') && b == 'R') {
        kind = a == 'N' ? KindRightNumbers : KindRightText;
        g[col + 1] = g[col + 2] = kPlaceholder;
      } else {
        if (a == 'N') kind = KindNumbers;
        if (a == 'R') kind = KindRightText;
        if (a == 'N' || a == 'R' || a == 'T') g[col + 1] = kPlaceholder;
      }
    }
    int width = 1;
    while (col + width <= kGridCols && g[col + width] == kPlaceholder) ++width;
    runs.push_back({col, width, kind});
    col += width;
  }
  return runs;
}

// The number of placeholder runs of a grid row, every run's kind letters
// counted as part of it (as ReadPlaceholderRuns reads them), the row read in
// place.
int CountPlaceholderRuns(const GridRow& g) {
  int runs = 0;
  int col = 1;
  while (col <= kGridCols) {
    if (g[col] != kPlaceholder) {
      ++col;
      continue;
    }
    int width = 1;
    if (col + 1 < kGridCols) {
      const uint8_t a = g[col + 1], b = g[col + 2];
      if ((a == 'N' || a == 'T') && b == 'R')
        width = 3;
      else if (a == 'N' || a == 'R' || a == 'T')
        width = 2;
    }
    while (col + width <= kGridCols && g[col + width] == kPlaceholder) ++width;
    ++runs;
    col += width;
  }
  return runs;
}

// How many fields the scan would take from a grid row: its stamp codes (the
// first of each kind) and its placeholder runs.
int FieldsInRow(const GridRow& row, const StampCodes& codes) {
  int n = 0;
  for (const std::string* code : {&codes.seq, &codes.date, &codes.time})
    if (FindCode(row, *code) > 0) ++n;
  return n + CountPlaceholderRuns(row);
}

// Whether any row from `row` to the form's last holds a field or a stamp code.
bool FieldsFromRow(const FormData& form, int row, const StampCodes& codes) {
  for (; row <= std::min(form.FormRows, kMaxFormRows); ++row)
    if (FieldsInRow(form.FormGrid[row], codes) > 0) return true;
  return false;
}

// Writes a date or time stamp and enters it as a text field.
void AddStamp(FormData& form, FieldScan& scan, int row, int col, const std::string& text) {
  PutGridText(form.FormGrid, row, col, text);
  if (++scan.count > kLastFieldSlot) return;
  form.FieldTable[scan.count] = {0, static_cast<int16_t>(row * 256 + col),
                                 static_cast<int16_t>(WrittenLength(text, col)), KindText};
  scan.stamp[scan.count] = true;
}

// Enters the placeholder runs of one row as fields, reading and removing the
// kind letters after each run's first placeholder.
void ScanRowFields(FormData& form, FieldScan& scan, int row) {
  for (const PlaceholderRun& run :
       ReadPlaceholderRuns(form.FormGrid[row], kLastFieldSlot - scan.count)) {
    if (++scan.count > kLastFieldSlot) return;
    form.FieldTable[scan.count] = {0, static_cast<int16_t>(row * 256 + run.col),
                                   static_cast<int16_t>(run.width),
                                   static_cast<int16_t>(run.kind)};
  }
}

}  // namespace

// The text with its letters and digits advanced by one, carrying leftwards.
std::string IncrementAlnum(std::string text) {
  for (size_t i = text.size(); i-- > 0;) {
    char& c = text[i];
    if ((c >= '0' && c <= '8') || (c >= 'A' && c <= 'Y') || (c >= 'a' && c <= 'y')) {
      ++c;
      return text;
    }
    if (c == '9')
      c = '0';
    else if (c == 'Z')
      c = 'A';
    else if (c == 'z')
      c = 'a';
  }
  return text;
}

// Advances the sequence number and writes it over the row from `col`.
int StampSequenceNumber(FormData& form, int row, int col) {
  ValidateSequenceNumber(form.Header);
  std::string number = IncrementAlnum(WithoutTrailingBlanks(form.Header.SequenceNumber));
  std::string stored = number;
  stored.resize(10, ' ');
  form.Header.SequenceNumber = stored;
  PutGridText(form.FormGrid, row, col, number);
  return WrittenLength(number, col);
}

// Builds the field table from the grid, stamping as it goes.
FieldScan ScanFormFields(FormData& form, int maxFields, const StampCodes& codes,
                         const StampTexts& texts) {
  form.FieldTable.fill(FieldDef{});
  FieldScan scan;
  for (int row = 1; row <= std::min(form.FormRows, kMaxFormRows); ++row) {
    if (scan.count + 1 > maxFields) {
      // Left out only when something really is: a field past the last slot
      // or a field or stamp on the rows not scanned.
      scan.leftOut = scan.count > kLastFieldSlot || FieldsFromRow(form, row, codes);
      return scan;
    }
    if (int col = FindCode(form.FormGrid[row], codes.seq); col > 0) {
      FieldDef& seq = form.FieldTable[0];
      seq[1] = static_cast<int16_t>(row * 256 + col);
      seq[2] = static_cast<int16_t>(StampSequenceNumber(form, row, col));
      if (++scan.count <= kLastFieldSlot) {
        form.FieldTable[scan.count] = {0, seq[1], seq[2], KindText};
        scan.stamp[scan.count] = true;
      }
    }
    if (int col = FindCode(form.FormGrid[row], codes.date); col > 0)
      AddStamp(form, scan, row, col, texts.date);
    if (int col = FindCode(form.FormGrid[row], codes.time); col > 0)
      AddStamp(form, scan, row, col, texts.time);
    ScanRowFields(form, scan, row);
  }
  scan.leftOut = scan.count > kLastFieldSlot;
  return scan;
}

namespace {

// Whether the cells of a field (its first `width` cells from its column)
// read the same in both grids.
bool CellsAsLeft(const Grid& now, const Grid& left, int row, int col, int width) {
  for (int c = col; c < col + width && c <= kGridCols; ++c)
    if (now[row][c] != left[row][c]) return false;
  return true;
}

// Whether two fields of one row share a cell.
bool Overlap(const FieldDef& a, const FieldDef& b) {
  if (FieldRow(a) != FieldRow(b)) return false;
  const int a1 = FieldCol(a), a2 = a1 + a[2] - 1, b1 = FieldCol(b), b2 = b1 + b[2] - 1;
  return a1 <= b2 && b1 <= a2;
}

}  // namespace

// A fresh scan with the earlier fill-out's fields kept; see fields.h.
FieldScan RescanFormFields(FormData& form, int maxFields, const StampCodes& codes,
                           const StampTexts& texts, const std::array<FieldDef, 41>& earlier,
                           const Grid& left) {
  // The earlier fields whose cells are as that fill-out left them.
  std::vector<FieldDef> kept;
  for (int i = 1; i <= kLastFieldSlot && earlier[i][1] > 0; ++i) {
    const FieldDef& f = earlier[i];
    const int row = FieldRow(f), col = FieldCol(f);
    if (row >= 1 && row <= form.FormRows && col >= 1 && col <= form.FormCols && f[2] > 0 &&
        CellsAsLeft(form.FormGrid, left, row, col, f[2]))
      kept.push_back(f);
  }
  const FieldDef oldSeq = earlier[0];
  const bool seqKept = oldSeq[1] > 0 && FieldRow(oldSeq) >= 1 && FieldRow(oldSeq) <= form.FormRows &&
                       std::any_of(kept.begin(), kept.end(),
                                   [&](const FieldDef& f) { return f[1] == oldSeq[1]; });

  FieldScan scan = ScanFormFields(form, maxFields, codes, texts);
  struct Entry {
    FieldDef field;
    bool stamp;
  };
  std::vector<Entry> all;
  for (int i = 1; i <= std::min(scan.count, kLastFieldSlot); ++i) {
    FieldDef f = form.FieldTable[i];
    // A run found again where an earlier field stands unchanged keeps that
    // field's kind: the first scan turned its kind letters into placeholders.
    for (auto k = kept.begin(); k != kept.end();) {
      if (!Overlap(f, *k)) {
        ++k;
        continue;
      }
      if (FieldCol(*k) == FieldCol(f) && f[3] == KindText) f[3] = (*k)[3];
      k = kept.erase(k);
    }
    all.push_back({f, scan.stamp[i]});
  }
  for (const FieldDef& f : kept) all.push_back({f, f[1] == oldSeq[1]});
  std::stable_sort(all.begin(), all.end(),
                   [](const Entry& a, const Entry& b) { return a.field[1] < b.field[1]; });

  // The sequence number stamped anew where the earlier stamp still stands,
  // unless the form now has a stamp code of its own.
  if (form.FieldTable[0][1] <= 0 && seqKept) {
    const int length = StampSequenceNumber(form, FieldRow(oldSeq), FieldCol(oldSeq));
    form.FieldTable[0] = {0, oldSeq[1], static_cast<int16_t>(length), 0};
    for (Entry& e : all)
      if (e.field[1] == oldSeq[1]) e.field[2] = static_cast<int16_t>(length);
  }

  // The limit as the scan applies it: tested before each further row.
  const FieldDef seq = form.FieldTable[0];
  form.FieldTable.fill(FieldDef{});
  form.FieldTable[0] = seq;
  FieldScan merged;
  merged.leftOut = scan.leftOut;
  int lastRow = 0;
  for (const Entry& e : all) {
    const int row = FieldRow(e.field);
    if (row != lastRow && merged.count + 1 > maxFields) {
      merged.leftOut = true;
      break;
    }
    if (merged.count + 1 > kLastFieldSlot) {
      merged.leftOut = true;
      break;
    }
    lastRow = row;
    ++merged.count;
    form.FieldTable[merged.count] = e.field;
    merged.stamp[merged.count] = e.stamp;
  }
  return merged;
}

// Counts the fields the scan would leave out; see fields.h.
int FieldsPastLimit(const Grid& grid, int rows, int maxFields, const StampCodes& codes) {
  int count = 0, past = 0;
  for (int row = 1; row <= std::min(rows, kMaxFormRows); ++row) {
    const int here = FieldsInRow(grid[row], codes);
    if (count + 1 > maxFields) {
      past += here;
      continue;
    }
    past += std::max(0, count + here - kLastFieldSlot);
    count += here;
  }
  return past;
}

// The usable slots up to the first empty one.
std::vector<int> FieldSlots(const FormData& form) {
  std::vector<int> slots;
  for (int i = 1; i <= kLastFieldSlot && form.FieldTable[i][1] > 0; ++i) {
    const FieldDef& f = form.FieldTable[i];
    if (FieldRow(f) >= 1 && FieldRow(f) <= form.FormRows && FieldCol(f) >= 1 &&
        FieldCol(f) <= kGridCols && f[2] > 0)
      slots.push_back(i);
  }
  return slots;
}

// The row of a field's first cell.
int FieldRow(const FieldDef& f) { return f[1] / 256; }

// The column of a field's first cell.
int FieldCol(const FieldDef& f) { return f[1] % 256; }

// The edited width: at most 80 cells, never past column 200.
int EditWidth(const FieldDef& f) {
  int col = FieldCol(f);
  return std::max(0, std::min({static_cast<int>(f[2]), kMaxFieldEditWidth, kGridCols + 1 - col}));
}

// The field's edited cells as text.
std::string FieldCells(const FormData& form, const FieldDef& f) {
  return GridRowText(form.FormGrid, FieldRow(f)).substr(FieldCol(f) - 1, EditWidth(f));
}

// Placeholders to blanks, keeping placeholder-and-T pairs.
void PrepareField(FormData& form, const FieldDef& f) {
  const int row = FieldRow(f), col = FieldCol(f), width = EditWidth(f);
  GridRow& g = form.FormGrid[row];
  for (int c = col; c < col + width && c <= kGridCols; ++c) {
    if (c < kGridCols && g[c] == kPlaceholder &&
        (g[c + 1] == 'T' || (c == col && g[c + 1] == 'N'))) {
      g[c + 1] = kPlaceholder;
      ++c;
    } else if (g[c] == kPlaceholder) {
      g[c] = ' ';
    }
  }
}

// Writes the text into the grid, right-aligned for a right-justified kind.
bool StoreField(FormData& form, const FieldDef& f, const std::string& text, bool escaped) {
  const int row = FieldRow(f), col = FieldCol(f), width = EditWidth(f);
  if (!escaped) {
    std::string cells = text;
    cells.resize(width, ' ');
    PutGridText(form.FormGrid, row, col, cells);
  }
  if (std::abs(f[3]) != KindRightText) return false;
  std::string value = WithoutTrailingBlanks(text);
  int pad = std::max(width - static_cast<int>(value.size()), 0);
  PutGridText(form.FormGrid, row, col, std::string(pad, ' ') + value);
  return true;
}
