// Laser (PCL) output of one print line: a first pass draws the line, block,
// shade, arrow and check-box characters at their cells, a second pass prints
// the text and the printer codes at their columns.
#include "print/laser.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "console/system.h"
#include "model/form.h"
#include "print/pcx_print.h"
#include "print/roman8.h"

namespace {

constexpr char kEsc = 27;
// Where the width of a run (run length x 30 dots) goes into a command text.
constexpr char kWidthMark = '#';
constexpr uint8_t kPictureMarker = 3;
constexpr uint8_t kShadeDelimiter = 247;
constexpr uint8_t kShadeTall = 251;
constexpr uint8_t kShadeShort = 253;

// Commands that draw a line or block character at its cell, each without its
// escape character, separated by commas.
struct RuleCommands {
  int code;
  const char* commands;
};
constexpr RuleCommands kRuleCommands[] = {
    {179, "*p+14x-36Y,*c3a50bP,*p+16x+36Y"},
    {180, "*p+14x-36Y,*c3a50bP,*p-14x+20Y,*c17a3bP,*p+30x+16Y"},
    {181, "*p+14x-36Y,*c3a50bP,*p-14x+15Y,*c17a3bP,*p+10Y,*c17a3bP,*p+30x+11Y"},
    {182, "*p+9x-36Y,*c3a50bP,*p+10X,*c3a50bP,*p-19x+20Y,*c9a3bP,*p+30x+16Y"},
    {183, "*p-16Y,*c22a3bP,*p+9X,*c3a30bP,*p+10X,*c3a30bP,*p+11x+16Y"},
    {184, "*p+14x-21Y,*c3a35bP,*p-14X,*c14a3bP,*p+10Y,*c14a3bP,*p+30x+11Y"},
    {185,
     "*p+9x-36Y,*c3a18bP,*p+25Y,*c3a25bP,*p-9x-10Y,*c12a3bP,*p+10Y,*c12a3bP,*p+19x-25Y,*c3a50bP,*p+"
     "11x+36Y"},
    {186, "*p+9x-36Y,*c3a50bP,*p+10x,*c3a50bP,*p+11x+36Y"},
    {187, "*p-11Y,*c12a3bP,*p+9X,*c3a25bP,*p-9x-10Y,*c22a3bP,*p+19X,*c3a35bP,*p+11x+21Y"},
    {188,
     "*p+9x-36Y,*c3a18bP,*p-9x+15Y,*c9a3bP,*p+19x-15Y,*c3a28bP,*p-19x+25Y,*c19a3bP,*p+30x+11Y"},
    {189, "*p-16Y,*c22a3bP,*p+9x-20Y,*c3a20bP,*p+10X,*c3a20bP,*p+11x+36Y"},
    {190, "*p+14x-36Y,*c3a28bP,*p-14x+15Y,*c14a3bP,*p+10Y,*c14a3bP,*p+30x+11Y"},
    {191, "*p-16Y,*c14a3bP,*p+14X,*c3a30bP,*p+16x+16Y"},
    {192, "*p+14x-16Y,*c16a3bP,*p-20Y,*c3a20bP,*p+16x+36Y"},
    {193, "*p-16Y,*c30a3bP,*p+14x-20Y,*c3a20bP,*p+16x+36Y"},
    {194, "*p-16Y,*c30a3bP,*p+14X,*c3a30bP,*p+16x+16Y"},
    {195, "*p+14x-36Y,*c3a50bP,*p+3x+20Y,*c13a3bP,*p+13x+16Y"},
    {196, "*p-16Y,*c#a3bP,*p+#x+16Y"},
    {197, "*p-16Y,*c30a3bP,*p+14x-20Y,*c3a50bP,*p+16x+36Y"},
    {198, "*p+14x-36Y,*c3a50bP,*p+3x+15Y,*c13a3bP,*p+10Y,*c13a3bP,*p+13x+11Y"},
    {199, "*p+9x-36Y,*c3a50bP,*p+10X,*c3a50bP,*p+3x+20Y,*c8a3bP,*p+8x+16Y"},
    {200, "*p+9x-36Y,*c3a28bP,*p+10X,*c3a18bP,*p+15Y,*c11a3bP,*p-10x+10Y,*c21a3bP,*p+21x+11Y"},
    {201, "*p+9x-21Y,*c3a35bP,*c21a3bP,*p+10x+10Y,*c3a25bP,*c11a3bP,*p+11x+11Y"},
    {202,
     "*p-11Y,*c30a3bP,*p-10Y,*c9a3bP,*p+22X,*c8a3bP,*p-13x-15Y,*c3a18bP,*p+10X,*c3a18bP,*p+11x+"
     "36Y"},
    {203,
     "*p-21Y,*c30a3bP,*p+10Y,*c9a3bP,*p+19X,*c11a3bP,*p-10X,*c3a25bP,*p+10X,*c3a25bP,*p+11x+11Y"},
    {204,
     "*p+9x-36Y,*c3a50bP,*p+10X,*c3a19bP,*p+25Y,*c3a25bP,*p-10Y,*c11a3bP,*p+10Y,*c11a3bP,*p+11x+"
     "11Y"},
    {205, "*p-21Y,*c#a3bP,*p+10Y,*c#a3bP,*p+#x+11Y"},
    {206,
     "*p+9x-36Y,*c3a18bP,*p+25Y,*c3a25bP,*p+10x-25Y,*c3a18bP,*p+25Y,*c3a25bP,*p-19x-10Y,*c12a3bP,*"
     "p+19X,*c11a3bP,*p-19x+10Y,*c12a3bP,*p+19X,*c11a3bP,*p+11x+11Y"},
    {207, "*p-21Y,*c30a3bP,*p+10Y,*c30a3bP,*p+14x-25Y,*c3a15bP,*p+16x+36Y"},
    {208, "*p+9x-36Y,*c3a20bP,*p+10X,*c3a20bP,*p-19x+20Y,*c30a3bP,*p+30x+16Y"},
    {209, "*p-21Y,*c30a3bP,*p+10Y,*c30a3bP,*p+14X,*c3a25bP,*p+16x+11Y"},
    {210, "*p-16Y,*c30a3bP,*p+9X,*c3a35bP,*p+10X,*c3a35bP,*p+11x+16Y"},
    {211, "*p+9x-36Y,*c3a20bP,*p+10X,*c3a20bP,*p-10x+20Y,*c21a3bP,*p+21x+16Y"},
    {212, "*p+14x-36Y,*c3a28bP,*p+15Y,*c21a3bP,*p+10Y,*c21a3bP,*p+16x+11Y"},
    {213, "*p+14x-21Y,*c3a35bP,*c16a3bP,*p+10Y,*c16a3bP,*p+16x+11Y"},
    {214, "*p+9x-16Y,*c3a35bP,*c21a3bP,*p+10X,*c3a35bP,*p+11x+16Y"},
    {215, "*p+9x-36Y,*c3a50bP,*p+10X,*c3a50bP,*p-19x+20Y,*c30a3bP,*p+30x+16Y"},
    {216, "*p-21Y,*c30a3bP,*p+10Y,*c30a3bP,*p+14x-25Y,*c3a50bP,*p+16x+36Y"},
    {217, "*p-16Y,*c14a3bP,*p+14x-20Y,*c3a23bP,*p+16x+36Y"},
    {218, "*p+14x-16Y,*c16a3bP,*c3a30bP,*p+16x+16Y"},
    {219, "*p-36Y,*c#a50bP,*p+#x+36Y"},
    {220, "*p-11Y,*c#a25bP,*p+#x+11Y"},
    {221, "*p-36Y,*c15a50bP,*p+30x+36Y"},
    {222, "*p+15x-36Y,*c15a50bP,*p+15x+36Y"},
    {223, "*p-36Y,*c#a25bP,*p+#x+36Y"},
};

// The escape sequences of a comma-separated list of command texts.
std::string Commands(std::string_view list) {
  std::string bytes;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    bytes += kEsc;
    bytes += list.substr(start, comma - start);
    start = comma + 1;
  }
  return bytes;
}

// An arrow: a small raster image at 150 dots an inch, one command per row of
// `bytesPerRow` bytes; `lift` is sent after the raster start.
std::string ArrowCommands(std::initializer_list<int> rows, int bytesPerRow, std::string_view lift) {
  std::string bytes = Commands("&f0S,&a-70V,*t150R,*r1A");
  if (!lift.empty()) bytes += Commands(lift);
  int inRow = 0;
  for (int value : rows) {
    if (inRow == 0) bytes += Commands(bytesPerRow == 1 ? "*b1W" : "*b2W");
    bytes += static_cast<char>(value);
    inRow = (inRow + 1) % bytesPerRow;
  }
  return bytes + Commands("*rB,&f1S") + " ";
}

// The laser tables: for each character code drawn by its own commands, the
// bytes sent after the move to its column (with kWidthMark for run widths).
struct LaserTables {
  std::array<std::string, 256> drawing;
};

// Builds the laser tables from the rules, check boxes and arrows.
LaserTables BuildLaserTables() {
  LaserTables t;
  for (const RuleCommands& rule : kRuleCommands) t.drawing[rule.code] = Commands(rule.commands);
  t.drawing[1] =
      Commands("&f0S,*p-36Y,*c3a44bP,*c44a3bP,*p+44X,*c3a46bP,*p-44x+44Y,*c46a3bP,&f1S") + " ";
  t.drawing[2] = Commands(
                     "&f0S,*p-38Y,*c3a44bP,*c44a3bP,*p+44X,*c3a44bP,*p+2x+6Y,*c6a44bP,*p-46x+38Y,"
                     "*c46a3bP,*p+6x+2Y,*c46a6bP,&f1S") +
                 " ";
  t.drawing[16] =
      Commands("&a+18H") +
      ArrowCommands({128, 192, 224, 240, 248, 252, 254, 255, 254, 252, 248, 240, 224, 192, 128}, 1,
                    "") +
      Commands("&a-18H");
  t.drawing[17] = Commands("&a+18H") +
                  ArrowCommands({1, 3, 7, 15, 31, 63, 127, 255, 127, 63, 31, 15, 7, 3, 1}, 1, "") +
                  Commands("&a-18H");
  t.drawing[30] = ArrowCommands(
      {1, 128, 3, 192, 7, 224, 15, 240, 31, 248, 63, 252, 127, 254, 255, 255}, 2, "&a+50V");
  t.drawing[31] = ArrowCommands(
      {255, 255, 127, 254, 63, 252, 31, 248, 15, 240, 7, 224, 3, 192, 1, 128}, 2, "&a+50V");
  return t;
}

// Built once when the program starts.
const LaserTables kLaserTables = BuildLaserTables();

// Whether the first pass draws this character.
bool IsDrawn(int code) {
  return code == 1 || code == 2 || code == 16 || code == 17 || code == 30 || code == 31 ||
         (code >= 176 && code <= 223);
}

// Whether identical neighbours of this character are drawn as one run.
bool IsRunCharacter(int code) {
  return (code >= 176 && code <= 178) || code == 196 || code == 205 || code == 219 || code == 220 ||
         code == 223;
}

// Whether the second pass prints something for this character.
bool IsText(int code) {
  return (code > 32 && Cp437ToRoman8(static_cast<uint8_t>(code)) != 0) || PrinterCodeEntry(code) != 0;
}

// Whether a character belongs to a text run: a blank or a printed letter.
bool InTextRun(int code) { return code == 32 || (IsText(code) && PrinterCodeEntry(code) == 0); }

// The Roman-8 bytes of a run of text characters.
std::string Roman8Text(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(Cp437ToRoman8(static_cast<uint8_t>(c)));
  return out;
}

// A shade band over `run` cells from the print position: 176, 177 and 178
// have the densities 10, 25 and 40; the tall band covers two lines.
std::string ShadeCommands(int shade, int run, bool shadeHeightFlag) {
  int density = shade == 176 ? 10 : shade == 177 ? 25 : 40;
  std::string bytes = Commands("&f0S");
  if (shadeHeightFlag) {
    bytes += Commands("*p-36Y,*c") + LaserNumber(run * 30) + "a50b";
  } else {
    bytes += Commands("*p-15x-63Y,*c") + LaserNumber((run + 1) * 30) + "a100b";
  }
  bytes += LaserNumber(density) + "g2P";
  return bytes + Commands("&f1S") + std::string(run, ' ');
}

// The commands that draw `run` cells of a drawn character.
std::string DrawingCommands(int code, int run, bool shadeHeightFlag) {
  if (code >= 176 && code <= 178) return ShadeCommands(code, run, shadeHeightFlag);
  std::string bytes;
  const std::string width = LaserNumber(run * 30);
  for (char c : kLaserTables.drawing[code]) {
    if (c == kWidthMark && IsRunCharacter(code)) {
      bytes += width;
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// The shade of a shaded area: 177 when it holds one, else 178 when it holds
// one, else 176.
int AreaShade(std::string_view area) {
  if (area.find('\xB1') != std::string_view::npos) return 177;
  if (area.find('\xB2') != std::string_view::npos) return 178;
  return 176;
}

}  // namespace

// A computed number with its blanks (or the minus sign).
std::string LaserNumber(int value) {
  if (value < 0) return "-" + std::to_string(-static_cast<long>(value)) + " ";
  return " " + std::to_string(value) + " ";
}

// The move to a column in decipoints, made once for every column of a form
// (and the one after the last).
std::string PositionToColumn(int col) {
  // The command for a column, made afresh.
  static const auto make = [](int c) {
    return std::string(1, kEsc) + "&a" + LaserNumber((c - 1) * 72) + "H";
  };
  static const std::vector<std::string> made = [] {
    std::vector<std::string> table(kGridCols + 3);
    for (int c = 0; c < static_cast<int>(table.size()); ++c) table[c] = make(c);
    return table;
  }();
  return col >= 0 && col < static_cast<int>(made.size()) ? made[col] : make(col);
}

// Both passes of one line, cut at each picture marker when there is a picture.
std::vector<std::string> LaserLinePieces(const std::string& text, bool& shadeHeightFlag,
                                         bool pictureExists, const PrinterCodes& codes) {
  std::string line = text;
  const int length = static_cast<int>(line.size());
  auto at = [&](int col) { return static_cast<uint8_t>(line[col - 1]); };
  std::vector<std::string> pieces(1);
  pieces.back() = Commands("&f0S");

  // First pass: line characters, shades, check boxes, arrows and the picture.
  bool areaOpen = false;
  for (int col = 1; col <= length;) {
    const int code = at(col);
    int run = 1;
    if (code == kPictureMarker) {
      if (pictureExists) {
        pieces.back() += PositionToColumn(col);
        pieces.back() += Commands("&f0S");
        pieces.emplace_back(Commands("&f1S"));
        pieces.back() += PositionToColumn(col + 1);
      }
    } else if (code == kShadeTall || code == kShadeShort) {
      shadeHeightFlag = code == kShadeTall;
      line[col - 1] = ' ';
      pieces.back() += PositionToColumn(col);
    } else if (code == kShadeDelimiter) {
      if (areaOpen) {
        areaOpen = false;
      } else if (col < length) {
        size_t close = line.find(static_cast<char>(kShadeDelimiter), col);
        if (close != std::string::npos) {
          const int areaLength = static_cast<int>(close) + 2 - col;
          const int shade = AreaShade(std::string_view(line).substr(col - 1, areaLength));
          pieces.back() += Commands("&f0S") + PositionToColumn(col) +
                           ShadeCommands(shade, areaLength, shadeHeightFlag) + Commands("&f1S") +
                           " ";
          areaOpen = true;
        }
      }
    } else if (IsDrawn(code) && !(areaOpen && code >= 176 && code <= 178)) {
      if (IsRunCharacter(code)) {
        while (col + run <= length && at(col + run) == code) ++run;
      }
      pieces.back() += PositionToColumn(col);
      pieces.back() += DrawingCommands(code, run, shadeHeightFlag);
    }
    col += run;
  }
  pieces.back() += Commands("&f1S");

  // Second pass: text runs and printer codes at their columns.
  for (int col = 1; col <= length;) {
    const int code = at(col);
    if (PrinterCodeEntry(code) != 0) {
      pieces.back() += PositionToColumn(col);
      pieces.back() += PrinterCodeBytes(codes, code);
      ++col;
    } else if (IsText(code)) {
      const int start = col;
      while (col <= length && InTextRun(at(col))) ++col;
      pieces.back() += PositionToColumn(start);
      pieces.back() += Roman8Text(std::string_view(line).substr(start - 1, col - start));
    } else {
      int next = col + 1;
      while (next <= length && !IsText(at(next))) ++next;
      pieces.back() += PositionToColumn(next > length ? length + 1 : next - 1);
      col = next;
    }
  }
  pieces.back() += "\r\n";
  return pieces;
}

// The single piece of a line printed without a picture.
std::string LaserLineBytes(const std::string& line, bool& shadeHeightFlag,
                           const PrinterCodes& codes) {
  return LaserLinePieces(line, shadeHeightFlag, false, codes).front();
}

// The picture's file name: the name without blanks and NULs, ".PCX" added
// unless the user typed it (in any case).
std::string PictureFileName(const std::string& pcxName) {
  std::string name = TrimSpacesAndNuls(pcxName);
  if (name.empty()) return name;
  std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
  for (char& c : ending) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ending == ".PCX" ? name : name + ".PCX";
}

// The picture file named by the form, when it is a plain file in `dir`.
std::string LaserPictureFile(const std::string& pcxName, const std::string& dir) {
  const std::string name = PictureFileName(pcxName);
  // Only a plain file name in the form's directory is looked at.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
      name.find("..") != std::string::npos) {
    return "";
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(PictureFilePath(dir, name), ec)) return "";
  return name;
}

// The directory and the picture's on-disk name.
LaserPicture LaserPictureOf(const std::string& pcxName, const std::string& dir) {
  LaserPicture picture{dir, LaserPictureFile(pcxName, dir), nullptr};
  if (!picture.file.empty()) {
    const std::string path = PictureFilePath(dir, picture.file);
    picture.file = path.substr(path.rfind('/') + 1);
    picture.raster = std::make_shared<const std::string>(PcxRasterOfFile(dir, picture.file, true));
  }
  return picture;
}

// Sends the pieces of a line with the picture between them, made afresh
// unless the cached row holds them for this line and flag.
bool LaserLine(const std::string& line, bool& shadeHeightFlag, const LaserPicture& picture,
               const PrinterCodes& codes, const ByteWriter& write, LaserRowBytes* cached) {
  const bool hasMarker = line.find(static_cast<char>(kPictureMarker)) != std::string::npos;
  const bool withPicture = hasMarker && !picture.file.empty();
  std::vector<std::string> own;
  std::vector<std::string>* pieces = cached ? &cached->pieces : &own;
  if (cached && cached->made && cached->line == line && cached->shadeIn == shadeHeightFlag &&
      cached->withPicture == withPicture) {
    shadeHeightFlag = cached->shadeOut;
  } else {
    if (cached) {
      cached->made = true;
      cached->line = line;
      cached->shadeIn = shadeHeightFlag;
      cached->withPicture = withPicture;
    }
    *pieces = LaserLinePieces(line, shadeHeightFlag, withPicture, codes);
    if (cached) cached->shadeOut = shadeHeightFlag;
  }
  for (size_t i = 0; i < pieces->size(); ++i) {
    if (!write((*pieces)[i])) return false;
    if (i + 1 < pieces->size() &&
        !(picture.raster ? picture.raster->empty() || write(*picture.raster)
                         : PrintPcx(picture.dir, picture.file, true, write)))
      return false;
  }
  return true;
}
