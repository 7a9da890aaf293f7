// Field names from the text around each field on the form.
#include "model/field_names.h"

#include <cstdint>
#include <set>

#include "console/cp437.h"

namespace {

constexpr uint8_t kPlaceholder = 250;
// How far above a field its column heading is looked for.
constexpr int kHeadingRows = 40;

// Whether a cell can be part of a label: printable text and the letters and
// signs of code page 437, not lines, shading, placeholders or markers.
bool IsLabelChar(uint8_t c) {
  if (c <= 32 || c == 127) return false;
  if (PrinterCodeEntry(c) != 0) return false;
  if (c >= 176 && c <= 223) return false;
  if (c == 247 || c >= 250) return false;
  return true;
}

// Letters and digits of code page 437 (accented letters 128..154, 160..165).
bool IsNameChar(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 128 && c <= 154) || (c >= 160 && c <= 165) || c == 225;
}

// A cell as labels see it: blank outside the grid, and a field's kind
// letter (the "N", "R" or "T" after its first placeholder) as a placeholder.
uint8_t Cell(const Grid& grid, int row, int col) {
  if (row < 1 || row > kGridRows || col < 1 || col > kGridCols) return ' ';
  const uint8_t c = grid[row][col];
  const bool kind = c == 'N' || c == 'R' || c == 'T' || c == 'n' || c == 'r' || c == 't';
  if (kind && col > 1 && grid[row][col - 1] == kPlaceholder) return kPlaceholder;
  return c;
}

// Whether a name has a letter (a label of digits only, such as a line
// number, does not name a field).
bool HasLetter(const std::string& name) {
  for (char ch : name)
    if (IsNameChar(static_cast<uint8_t>(ch)) && !(ch >= '0' && ch <= '9')) return true;
  return false;
}

// The words that end at `col` going left on `row`: label characters with
// single blanks between words, up to a line, a placeholder or two blanks.
std::string WordsEndingAt(const Grid& grid, int row, int col) {
  int start = col + 1;
  for (int c = col; c >= 1; --c) {
    const uint8_t ch = Cell(grid, row, c);
    if (IsLabelChar(ch)) {
      start = c;
      continue;
    }
    if (ch == ' ' && IsLabelChar(Cell(grid, row, c - 1))) continue;
    break;
  }
  std::string text;
  for (int c = start; c <= col; ++c) text += static_cast<char>(Cell(grid, row, c));
  return text;
}

// The label left of a field: blanks and colons passed over, then the words
// before them; empty when a line or another field comes first.
std::string LeftLabel(const Grid& grid, const FieldPlace& f) {
  int c = f.col - 1;
  while (c >= 1 && (Cell(grid, f.row, c) == ' ' || Cell(grid, f.row, c) == ':')) --c;
  if (c < 1 || !IsLabelChar(Cell(grid, f.row, c))) return {};
  return WordsEndingAt(grid, f.row, c);
}

// The heading above a field: the first row above whose cells over the field
// hold text, passing rows that hold only blanks, lines and fields there; the
// words of that row that reach over the field.
std::string Heading(const Grid& grid, const FieldPlace& f) {
  for (int r = f.row - 1; r >= 1 && r >= f.row - kHeadingRows; --r) {
    int hit = 0;
    for (int c = f.col; c < f.col + f.width && c <= kGridCols; ++c)
      if (IsLabelChar(Cell(grid, r, c))) {
        hit = c;
        break;
      }
    if (hit == 0) continue;
    // The run of words through the first text cell over the field.
    int end = hit;
    while (end < kGridCols && (IsLabelChar(Cell(grid, r, end + 1)) ||
                               (Cell(grid, r, end + 1) == ' ' && IsLabelChar(Cell(grid, r, end + 2)))))
      ++end;
    return WordsEndingAt(grid, r, end);
  }
  return {};
}

// A label made a name: letters and digits kept, every other run "_", no "_"
// at either end, cut to the longest name.
std::string NameOf(const std::string& label) {
  std::string name;
  bool gap = false;
  for (char ch : label) {
    const auto c = static_cast<uint8_t>(ch);
    if (IsNameChar(c)) {
      if (gap && !name.empty()) name += '_';
      gap = false;
      name += ch;
    } else {
      gap = true;
    }
  }
  if (name.size() > kMaxFieldNameLength) name.resize(kMaxFieldNameLength);
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

}  // namespace

std::string NameOfLabel(std::string_view label) {
  const std::string name = NameOf(std::string(label));
  return HasLetter(name) ? name : std::string();
}

std::string NameKey(std::string_view name) {
  std::string key;
  for (char ch : name) {
    if (ch == ' ' || ch == '_') continue;
    key += static_cast<char>(Cp437Lower(static_cast<uint8_t>(ch)));
  }
  return key;
}

std::vector<std::string> FieldNames(const Grid& grid, const std::vector<FieldPlace>& places) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (size_t i = 0; i < places.size(); ++i) {
    std::string base = NameOf(LeftLabel(grid, places[i]));
    if (!HasLetter(base)) base = NameOf(Heading(grid, places[i]));
    if (!HasLetter(base)) base = "Field_" + std::to_string(i + 1);
    std::string name = base;
    for (int n = 2; taken.count(NameKey(name)); ++n) name = base + "_" + std::to_string(n);
    taken.insert(NameKey(name));
    names.push_back(name);
  }
  return names;
}
