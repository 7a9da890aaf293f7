// A PCL 5 interpreter for the laser stream: cursor moves in decipoints,
// dots, columns and rows, the position stack, rectangle fills, raster
// graphics, font weight, style, pitch and underline, margins, page length,
// orientation, copies and page ejects, drawn as page operations.
#include "print/pdf_page.h"

#include <paper.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "console/cp437.h"
#include "print/roman8.h"
#include "print/page_geometry.h"

namespace {

constexpr char kEsc = 27;
constexpr double kDotsPerDecipoint = kDotsPerInch / 720.0;
constexpr double kHalfInch = kDotsPerInch / 2;
constexpr double kLengthTolerance = 75;  // dots a page length may miss its paper by
constexpr int kMaxCopies = 999;
constexpr size_t kMaxStack = 20;
constexpr double kMaxValue = 32767;
constexpr size_t kMaxRasterRowBytes = 65536;
constexpr double kEpsilon = 0.01;
// Ink that reaches less than this far (1/100 inch) into the printer's margin
// is not worth a word: a rule's end a hair shorter shows nowhere.
constexpr double kMarginSlack = 3;

// The paper sizes a PCL printer knows, with their logical page offsets.
constexpr double kDotsPerMm = kDotsPerInch / 25.4;
const PaperSize kPclPapers[] = {
    {"letter", 2550, 3300, 75, 60, 2},
    {"legal", 2550, 4200, 75, 60, 3},
    {"a4", 210 * kDotsPerMm, 297 * kDotsPerMm, 71, 59, 26},
    {"executive", 2175, 3150, 75, 60, 1},
    {"a3", 297 * kDotsPerMm, 420 * kDotsPerMm, 71, 59, 27},
    {"a5", 148 * kDotsPerMm, 210 * kDotsPerMm, 71, 59, 25},
    {"tabloid", 3300, 5100, 75, 60, 6},
};

// A saved cursor position.
struct Position {
  double x = 0, y = 0;
  bool operator==(const Position&) const = default;
};

// The value field of one parameter: its number, whether digits or a sign
// were given, and whether a sign made it relative.
struct Value {
  double number = 0;
  bool given = false;
  bool relative = false;
};

// The symbol sets a stream can select: HP Roman-8 (the printer's default),
// PC-8 (code page 437), ISO 8859-1 and ASCII.
enum class SymbolSet { Roman8, Pc8, Latin1, Ascii };

// The character that byte `code` prints in `set`; 0 when it prints nothing.
char32_t SymbolSetCharacter(SymbolSet set, uint8_t code) {
  switch (set) {
    case SymbolSet::Pc8: return code < 32 ? 0 : Cp437ToUnicode(code);
    case SymbolSet::Latin1: return (code >= 32 && code < 127) || code >= 160 ? code : 0;
    case SymbolSet::Ascii: return code >= 32 && code < 127 ? code : 0;
    case SymbolSet::Roman8: break;
  }
  return Roman8ToUnicode(code);
}

// The symbol set a select command (ESC ( value letter) names; `current`
// for one not known here.
SymbolSet SelectedSymbolSet(int value, char letter, SymbolSet current) {
  if (letter == 'U' && value == 8) return SymbolSet::Roman8;
  if (letter == 'U' && value == 10) return SymbolSet::Pc8;
  if (letter == 'U' && value == 0) return SymbolSet::Ascii;
  if (letter == 'N' && value == 0) return SymbolSet::Latin1;
  return current;
}

// The interpreter's state between two bytes of the stream, apart from what
// it has drawn: the page format, the cursor, the font, the rectangle and
// raster settings. openText and openRaster index the page's operations.
struct InterpreterState {
  PaperSize defaultPaper, paper;
  bool paperFixed = false;
  double enlarge = 1;  // papers are laid out this many times larger
  bool landscape = false;
  double pageLength = 0, logicalWidth = 0, offset = 0, pageWidth = 0;
  double topMargin = kHalfInch, textLength = 0;
  bool perforationSkip = true;
  double leftMargin = 0, rightMargin = 0;
  double hmi = 30, vmi = 50;
  double x = 0, y = 0;
  std::vector<Position> stack;
  double pitch = 10;
  bool bold = false, italic = false, underline = false;
  bool wrap = false;
  int lineTermination = 0;
  int copies = 1;
  double rectWidth = 0, rectHeight = 0;
  int fillId = 0;
  double rasterResolution = 75;
  bool rasterActive = false;
  double rasterLeft = 0;
  int rasterWidth = 0;  // pixels, 0 for no limit
  int compression = 0;
  bool marked = false;
  int openText = -1;     // index of the text op that can still grow
  int pendingBlanks = 0;  // blanks printed after it
  int openRaster = -1;   // index of the raster op that can still grow
  SymbolSet symbolSet = SymbolSet::Roman8;
  int lines = 0;          // line feeds since the last reset
  double cutRight = 0;       // ink past the logical page's right edge
  bool operator==(const InterpreterState&) const = default;
};

struct CachePass;

// The whole interpreter: its state, the page being drawn and those done,
// and the run's cache with the line being recorded into it.
struct Interpreter : InterpreterState {
  PageDrawing page;
  std::vector<int> opLines;  // the line each op of the page was drawn on
  std::vector<PageDrawing> pages;
  CachePass* cache = nullptr;  // the cache of this layout, null for none
  int ejects = 0;              // Eject calls so far
  size_t keptOps = 0;          // ops before the recorded line, which it may not change
  bool changedKept = false;    // the recorded line changed one of them
};

// What one line of a stream did: its bytes, the state it began in (the open
// ops counted from the line's first op, kNoOp for none), the open text run
// before it when that was the page's last op, the ops it drew with their
// lines, and the state it ended in. Kept only for a line that ejected no
// page and changed no op drawn before it.
struct LineEffect {
  bool made = false;
  std::string bytes;
  InterpreterState before, after;
  TextOp openBefore;
  std::vector<PageOp> ops;
  std::vector<int> opLines;
  int ejects = 0;  // while it is recorded: the interpreter's ejects at its start
};

// The cache of one layout (one enlargement of the paper): the lines by their
// place in the stream, the rule joins by page.
struct CachePass {
  double enlarge = 1;
  std::vector<LineEffect> lines;
  std::vector<RuleJoin> joins;
  size_t pageOps = 0;  // the most ops a page has drawn, room made for at the stream's start
};

// The most layouts a cache keeps; LayOutPcl makes at most three of a stream.
constexpr size_t kMaxCachePasses = 4;
// An open op index of a line's state when there is none.
constexpr int kNoOp = std::numeric_limits<int>::min();

}  // namespace

// The layouts of a run.
struct PclCache::State {
  std::vector<CachePass> passes;
};

namespace {

// The cache of the layout with this enlargement, made (or the last one
// made over) when the run has none yet.
CachePass* CacheOfLayout(PclCache* cache, double enlarge) {
  if (!cache) return nullptr;
  if (!cache->state) cache->state = std::make_shared<PclCache::State>();
  std::vector<CachePass>& passes = cache->state->passes;
  for (CachePass& pass : passes)
    if (pass.enlarge == enlarge) return &pass;
  if (passes.size() < kMaxCachePasses) passes.emplace_back();
  passes.back() = CachePass();
  passes.back().enlarge = enlarge;
  return &passes.back();
}

// The state with its open ops counted from op `base`.
InterpreterState Rebased(const InterpreterState& s, size_t base) {
  InterpreterState r = s;
  const int b = static_cast<int>(base);
  r.openText = s.openText < 0 ? kNoOp : s.openText - b;
  r.openRaster = s.openRaster < 0 ? kNoOp : s.openRaster - b;
  return r;
}

// Takes over a state kept by Rebased, its open ops counted from `base` again.
void TakeState(Interpreter& s, const InterpreterState& rebased, size_t base) {
  static_cast<InterpreterState&>(s) = rebased;
  const int b = static_cast<int>(base);
  s.openText = rebased.openText == kNoOp ? -1 : rebased.openText + b;
  s.openRaster = rebased.openRaster == kNoOp ? -1 : rebased.openRaster + b;
}

// Whether the interpreter's state is `rebased` with its open ops counted
// from `base` (compared in place, without a copy).
bool SameState(Interpreter& s, size_t base, const InterpreterState& rebased) {
  const int openText = s.openText, openRaster = s.openRaster;
  const int b = static_cast<int>(base);
  s.openText = openText < 0 ? kNoOp : openText - b;
  s.openRaster = openRaster < 0 ? kNoOp : openRaster - b;
  const bool same = static_cast<const InterpreterState&>(s) == rebased;
  s.openText = openText;
  s.openRaster = openRaster;
  return same;
}

// Draws a line as it was drawn last time when its bytes, the state and the
// open text run before it are the same; false when they are not.
bool TakeLine(Interpreter& s, const LineEffect& line, std::string_view bytes) {
  if (!line.made || line.bytes != bytes) return false;
  const size_t base = s.page.ops.size();
  if (!SameState(s, base, line.before)) return false;
  if (line.before.openText == -1 && std::get<TextOp>(s.page.ops[base - 1]) != line.openBefore)
    return false;
  s.page.ops.insert(s.page.ops.end(), line.ops.begin(), line.ops.end());
  s.opLines.insert(s.opLines.end(), line.opLines.begin(), line.opLines.end());
  TakeState(s, line.after, base);
  return true;
}

// Starts recording a line; false (and nothing kept) when an open raster
// image before it could grow.
bool BeginLine(Interpreter& s, LineEffect& line, std::string_view bytes) {
  line.made = false;
  const size_t base = s.page.ops.size();
  if (s.openRaster >= 0 && static_cast<size_t>(s.openRaster) + 1 == base) return false;
  line.bytes.assign(bytes);
  line.before = Rebased(s, base);
  if (line.before.openText == -1) line.openBefore = std::get<TextOp>(s.page.ops[base - 1]);
  line.ejects = s.ejects;
  s.keptOps = base;
  s.changedKept = false;
  return true;
}

// Keeps what the recorded line drew and the state it ended in, unless it
// ejected a page or changed an op drawn before it.
void EndLine(Interpreter& s, LineEffect& line) {
  const size_t base = s.keptOps;
  s.keptOps = 0;
  if (s.ejects != line.ejects || s.changedKept || s.page.ops.size() < base) return;
  line.ops.assign(s.page.ops.begin() + static_cast<std::ptrdiff_t>(base), s.page.ops.end());
  line.opLines.assign(s.opLines.begin() + static_cast<std::ptrdiff_t>(base), s.opLines.end());
  line.after = Rebased(s, base);
  line.made = true;
}

// A paper as the layout uses it: every length enlarged by the layout's
// factor.
PaperSize Enlarged(const PaperSize& paper, double enlarge) {
  PaperSize p = paper;
  p.width *= enlarge;
  p.height *= enlarge;
  p.portraitOffset *= enlarge;
  p.landscapeOffset *= enlarge;
  return p;
}

// Adds an operation to the page, drawn on the current line.
void AddOp(Interpreter& s, PageOp op) {
  s.page.ops.push_back(std::move(op));
  s.opLines.push_back(s.lines);
  s.marked = true;
}

// Keeps a number within the range PCL values have.
double ClampValue(double v) { return std::clamp(v, -kMaxValue, kMaxValue); }

// Keeps the cursor on the logical page.
void ClampCursor(Interpreter& s) {
  s.x = std::clamp(s.x, 0.0, s.logicalWidth);
  s.y = std::clamp(s.y, 0.0, s.pageLength);
}

// Moves the cursor to the first line below the top margin; a top margin
// near the bottom of the page puts that line on the page's bottom edge, as
// any other move past the page does.
void TopOfForm(Interpreter& s) {
  s.y = s.topMargin + 0.75 * s.vmi;
  s.x = s.leftMargin;
  ClampCursor(s);
}

// Sets the logical page of the paper and orientation with the default
// margins and text length, and the cursor at the top of the form.
void ResetPageFormat(Interpreter& s) {
  if (s.landscape) {
    s.pageLength = s.paper.width;
    s.pageWidth = s.paper.height;
    s.offset = s.paper.landscapeOffset;
  } else {
    s.pageLength = s.paper.height;
    s.pageWidth = s.paper.width;
    s.offset = s.paper.portraitOffset;
  }
  s.logicalWidth = std::max(0.0, s.pageWidth - 2 * s.offset);
  s.topMargin = kHalfInch;
  s.textLength = std::max(0.0, s.pageLength - s.topMargin - kHalfInch);
  s.leftMargin = 0;
  s.rightMargin = s.logicalWidth;
  TopOfForm(s);
}

// Ends raster graphics.
void EndRaster(Interpreter& s) {
  s.rasterActive = false;
  s.openRaster = -1;
}

// The lines whose ink reaches into the printer's margin of the page, and
// how far from the logical page's left edge its ink reaches.
void MarginLinesAndInkRight(Interpreter& s) {
  const double margin = (kPrinterMargin - kMarginSlack) * s.enlarge;
  std::vector<int>& lines = s.page.marginLines;
  lines.clear();
  double right = 0;
  for (size_t i = 0; i < s.page.ops.size(); ++i) {
    double box[4];
    if (!InkBox(s.page.ops[i], box)) continue;
    right = std::max(right, box[2] - s.offset);
    if (box[0] < margin - kEpsilon || box[1] < margin - kEpsilon ||
        box[2] > s.pageWidth - margin + kEpsilon || box[3] > s.pageLength - margin + kEpsilon)
      lines.push_back(s.opLines[i]);
  }
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  s.page.inkRight = right;
}

// Finishes the page: kept when it is marked or `always`, then a new page.
void Eject(Interpreter& s, bool always) {
  ++s.ejects;
  EndRaster(s);
  s.openText = -1;
  s.pendingBlanks = 0;
  if (!s.marked && !always) {
    s.page.ops.clear();
    s.opLines.clear();
    s.cutRight = 0;
    return;
  }
  s.page.width = s.pageWidth;
  s.page.height = s.pageLength;
  s.page.landscape = s.landscape;
  s.page.paperName = s.paper.name;
  s.page.copies = s.copies;
  s.page.scale = 1 / s.enlarge;
  s.page.logicalWidth = s.logicalWidth;
  s.page.cutRight = s.cutRight;
  SnapPage(s.page);
  MarginLinesAndInkRight(s);
  if (s.cache) s.cache->pageOps = std::max(s.cache->pageOps, s.page.ops.size());
  std::erase_if(s.page.ops, EmptyRect);
  if (s.cache) {
    if (s.cache->joins.size() <= s.pages.size()) s.cache->joins.resize(s.pages.size() + 1);
    JoinPageRules(s.page.ops, s.cache->joins[s.pages.size()]);
  } else {
    JoinPageRules(s.page.ops);
  }
  s.pages.push_back(std::move(s.page));
  s.page = PageDrawing();
  s.opLines.clear();
  s.cutRight = 0;
  s.marked = false;
}

// The printer reset: the page is printed when marked, then every setting
// goes back to its default.
void Reset(Interpreter& s) {
  Eject(s, false);
  s.paper = s.defaultPaper;
  s.landscape = false;
  s.hmi = 30;
  s.vmi = 50;
  s.stack.clear();
  s.lines = 0;
  s.pitch = 10;
  s.bold = s.italic = s.underline = false;
  s.symbolSet = SymbolSet::Roman8;
  s.wrap = false;
  s.lineTermination = 0;
  s.copies = 1;
  s.perforationSkip = true;
  s.rectWidth = s.rectHeight = 0;
  s.fillId = 0;
  s.rasterResolution = 75;
  s.rasterWidth = 0;
  s.compression = 0;
  ResetPageFormat(s);
}

// Carriage return: back to the left margin.
void CarriageReturn(Interpreter& s) { s.x = s.leftMargin; }

// Moves down by `distance`; past the bottom of the text area a new page
// starts. With perforation skip the text area lies between the margins and
// the new page starts at its top line; without it the text area is the
// whole page, and the new page starts on the first line of the page itself,
// three quarters of a line below its top edge, as a PCL 5 printer goes on.
void MoveDown(Interpreter& s, double distance) {
  s.y += distance;
  const double bottom = s.perforationSkip ? s.topMargin + s.textLength : s.pageLength;
  if (s.y > bottom + kEpsilon) {
    Eject(s, true);
    const double x = s.x;
    TopOfForm(s);
    if (!s.perforationSkip) s.y = std::min(0.75 * s.vmi, s.pageLength);
    s.x = x;
  }
}

// Line feed, with a carriage return when the line termination says so.
void LineFeed(Interpreter& s) {
  if (s.lineTermination == 2 || s.lineTermination == 3) CarriageReturn(s);
  ++s.lines;
  MoveDown(s, s.vmi);
}

// Form feed: the page is printed (even when blank) and the cursor goes to
// the top line of the next one.
void FormFeed(Interpreter& s) {
  if (s.lineTermination == 2 || s.lineTermination == 3) CarriageReturn(s);
  const double x = s.x;
  Eject(s, true);
  TopOfForm(s);
  s.x = x;
}

// Whether the cursor stands right after the open text run with its blanks.
bool ContinuesText(const Interpreter& s) {
  if (s.openText < 0 || s.openText + 1 != static_cast<int>(s.page.ops.size())) return false;
  const auto& t = std::get<TextOp>(s.page.ops[s.openText]);
  const double end = t.x + (t.text.size() + s.pendingBlanks) * t.advance;
  return std::abs(t.y - s.y) < kEpsilon && std::abs(end - (s.offset + s.x)) < kEpsilon &&
         std::abs(t.advance - s.hmi) < kEpsilon;
}

// Prints one character of the selected symbol set at the cursor (a blank
// only moves; a code the set has no character for does not move either).
void PrintCharacter(Interpreter& s, uint8_t code) {
  if (s.rasterActive) EndRaster(s);
  const char32_t printed = SymbolSetCharacter(s.symbolSet, code);
  if (printed == 0) return;
  if (s.x + s.hmi > s.rightMargin + kEpsilon) {
    if (!s.wrap) {  // past the right margin without wrap: not printed
      if (code != ' ' && s.x + s.hmi > s.logicalWidth + kEpsilon)
        s.cutRight = std::max(s.cutRight, s.x + s.hmi - s.logicalWidth);
      return;
    }
    CarriageReturn(s);
    LineFeed(s);
  }
  const bool continues = ContinuesText(s);
  if (code == ' ') {
    if (continues) ++s.pendingBlanks;
    s.x += s.hmi;
    return;
  }
  const double size = 120.0 / s.pitch;
  bool joined = false;
  if (continues) {
    auto& t = std::get<TextOp>(s.page.ops[s.openText]);
    if (t.bold == s.bold && t.italic == s.italic && t.underline == s.underline &&
        std::abs(t.sizePt - size) < kEpsilon) {
      t.text.append(static_cast<size_t>(s.pendingBlanks), U' ');
      t.text.push_back(printed);
      joined = true;
      if (static_cast<size_t>(s.openText) < s.keptOps) s.changedKept = true;
    }
  }
  if (!joined) {
    TextOp t;
    t.x = s.offset + s.x;
    t.y = s.y;
    t.text.push_back(printed);
    t.advance = s.hmi;
    t.sizePt = size;
    t.bold = s.bold;
    t.italic = s.italic;
    t.underline = s.underline;
    AddOp(s, std::move(t));
    s.openText = static_cast<int>(s.page.ops.size()) - 1;
  }
  s.pendingBlanks = 0;
  s.marked = true;
  s.x += s.hmi;
}

// The shade in percent that a PCL shading value prints as.
int ShadePercent(int value) {
  if (value <= 0) return 0;
  if (value <= 2) return 2;
  if (value <= 10) return 10;
  if (value <= 20) return 15;
  if (value <= 35) return 30;
  if (value <= 55) return 45;
  if (value <= 80) return 70;
  if (value <= 99) return 90;
  return 100;
}

// Fills the rectangle of the current size at the cursor, clipped to the
// logical page; `kind` is the fill type of the print command.
void FillRectangle(Interpreter& s, int kind) {
  RectOp r;
  if (kind == 0 || kind == 4 || kind == 5) {
    r.fill = FillKind::Black;
  } else if (kind == 1) {
    r.fill = FillKind::White;
  } else if (kind == 2) {
    r.fill = FillKind::Shade;
    r.level = ShadePercent(s.fillId);
    if (r.level == 0) return;
    if (r.level == 100) {
      r.fill = FillKind::Black;
      r.level = 0;
    }
  } else if (kind == 3) {
    if (s.fillId < 1 || s.fillId > 6) return;
    r.fill = FillKind::Hatch;
    r.level = s.fillId;
  } else {
    return;
  }
  const double left = std::max(s.x, 0.0);
  const double right = std::min(s.x + s.rectWidth, s.logicalWidth);
  const double top = std::max(s.y, 0.0);
  const double bottom = std::min(s.y + s.rectHeight, s.pageLength);
  if (r.fill != FillKind::White && bottom - top >= kEpsilon &&
      s.x + s.rectWidth > s.logicalWidth + kEpsilon)
    s.cutRight = std::max(s.cutRight, s.x + s.rectWidth - s.logicalWidth);
  if (right - left < kEpsilon || bottom - top < kEpsilon) return;
  r.x = s.offset + left;
  r.y = top;
  r.w = right - left;
  r.h = bottom - top;
  AddOp(s, r);
}

// Starts raster graphics at the left edge (mode 0) or at the cursor.
void StartRaster(Interpreter& s, int mode) {
  if (s.rasterActive) return;
  s.rasterActive = true;
  s.rasterLeft = mode == 1 ? s.x : 0;
  s.openRaster = -1;
}

// The raster resolution a requested one prints at.
double RasterResolution(double requested) {
  for (double r : {75.0, 100.0, 150.0, 200.0, 300.0, 600.0})
    if (requested <= r + kEpsilon) return r;
  return 600;
}

// Decodes a raster row sent with the current compression method.
std::string DecodeRow(std::string_view data, int method) {
  std::string row;
  if (method == 1) {
    for (size_t i = 0; i + 1 < data.size() && row.size() < kMaxRasterRowBytes; i += 2)
      row.append(static_cast<size_t>(static_cast<uint8_t>(data[i])) + 1, data[i + 1]);
  } else if (method == 2) {
    for (size_t i = 0; i < data.size() && row.size() < kMaxRasterRowBytes;) {
      const int control = static_cast<int8_t>(data[i++]);
      if (control >= 0) {
        const size_t n = std::min(static_cast<size_t>(control) + 1, data.size() - i);
        row.append(data.substr(i, n));
        i += n;
      } else if (control != -128 && i < data.size()) {
        row.append(static_cast<size_t>(1 - control), data[i++]);
      }
    }
  } else if (method == 0) {
    row.assign(data.substr(0, kMaxRasterRowBytes));
  }
  if (row.size() > kMaxRasterRowBytes) row.resize(kMaxRasterRowBytes);
  return row;
}

// Prints one raster row at the cursor and moves the cursor down one row.
void RasterRow(Interpreter& s, std::string_view data) {
  if (!s.rasterActive) StartRaster(s, 0);
  const double pixel = kDotsPerInch / s.rasterResolution;
  std::string row = DecodeRow(data, s.compression);
  // Only what fits on the logical page (and in the raster width) is kept.
  int pixels = static_cast<int>(std::floor((s.logicalWidth - s.rasterLeft) / pixel + kEpsilon));
  if (s.rasterWidth > 0) pixels = std::min(pixels, s.rasterWidth);
  pixels = std::clamp(pixels, 0, static_cast<int>(row.size()) * 8);
  const int widest = s.rasterWidth > 0 ? std::min<int>(s.rasterWidth, row.size() * 8) : row.size() * 8;
  for (int bit = widest - 1; bit >= pixels; --bit) {
    if (static_cast<uint8_t>(row[bit / 8]) & (0x80 >> (bit % 8))) {
      s.cutRight = std::max(s.cutRight, s.rasterLeft + (bit + 1) * pixel - s.logicalWidth);
      break;
    }
  }
  row.resize(static_cast<size_t>(pixels + 7) / 8);
  if (pixels % 8 != 0) row.back() = static_cast<char>(row.back() & (0xFF << (8 - pixels % 8)));
  const bool ink = std::any_of(row.begin(), row.end(), [](char c) { return c != 0; });
  if (ink && s.y + pixel <= s.pageLength + kEpsilon) {
    const double x = s.offset + s.rasterLeft;
    RasterOp* open = nullptr;
    if (s.openRaster >= 0 && s.openRaster + 1 == static_cast<int>(s.page.ops.size())) {
      auto& r = std::get<RasterOp>(s.page.ops[s.openRaster]);
      if (std::abs(r.x - x) < kEpsilon && std::abs(r.pixel - pixel) < kEpsilon &&
          std::abs(r.y + r.rows.size() * r.pixel - s.y) < kEpsilon) {
        open = &r;
        if (static_cast<size_t>(s.openRaster) < s.keptOps) s.changedKept = true;
      }
    }
    if (!open) {
      RasterOp r;
      r.x = x;
      r.y = s.y;
      r.pixel = pixel;
      AddOp(s, std::move(r));
      s.openRaster = static_cast<int>(s.page.ops.size()) - 1;
      open = &std::get<RasterOp>(s.page.ops.back());
    }
    open->widthPixels = std::max(open->widthPixels, pixels);
    open->rows.push_back(std::move(row));
    s.marked = true;
  } else if (s.openRaster >= 0) {
    // A blank row ends the run of rows; the next inked row starts another.
    s.openRaster = -1;
  }
  s.y += pixel;
  ClampCursor(s);
}

// Prints the bytes of transparent print data as characters.
void TransparentData(Interpreter& s, std::string_view data) {
  for (char c : data) PrintCharacter(s, static_cast<uint8_t>(c));
}

// Selects the paper of `match` for the page (or keeps a fixed paper) with
// the default page format.
void ChangePaper(Interpreter& s, const PaperSize* match) {
  if (!match && !s.paperFixed) return;  // a size no paper has is ignored
  Eject(s, false);
  if (match && !s.paperFixed) s.paper = Enlarged(*match, s.enlarge);
  ResetPageFormat(s);
}

// The known paper whose length (in the current orientation) is nearest to
// `length`, within the tolerance; nullptr when none.
const PaperSize* PaperByLength(double length, bool landscape) {
  const PaperSize* best = nullptr;
  double bestMiss = kLengthTolerance;
  for (const PaperSize& p : kPclPapers) {
    const double miss = std::abs((landscape ? p.width : p.height) - length);
    if (miss <= bestMiss) {
      best = &p;
      bestMiss = miss;
    }
  }
  return best;
}

// The known paper of a PCL page size code; nullptr when none.
const PaperSize* PaperByCode(int code) {
  for (const PaperSize& p : kPclPapers)
    if (p.pclSizeCode == code) return &p;
  return nullptr;
}

// Absolute or relative horizontal move by `dots`.
void MoveX(Interpreter& s, const Value& v, double dots) {
  s.x = v.relative ? s.x + dots : dots;
  ClampCursor(s);
}

// Absolute (from the top margin) or relative vertical move by `dots`.
void MoveY(Interpreter& s, const Value& v, double dots) {
  s.y = v.relative ? s.y + dots : s.topMargin + dots;
  ClampCursor(s);
}

// Page format commands of the group ESC &l.
void PageFormatCommand(Interpreter& s, char p, const Value& v) {
  const double n = v.number;
  switch (p) {
    case 'O':
      if (n >= 0 && n <= 3) {
        Eject(s, false);
        s.landscape = n == 1 || n == 3;
        ResetPageFormat(s);
      }
      break;
    case 'P':
      if (n > 0) ChangePaper(s, PaperByLength(n * s.vmi, s.landscape));
      break;
    case 'A':
      ChangePaper(s, PaperByCode(static_cast<int>(n)));
      break;
    case 'E':
      if (n >= 0 && n * s.vmi <= s.pageLength) {
        s.topMargin = n * s.vmi;
        s.textLength = std::max(0.0, s.pageLength - s.topMargin - kHalfInch);
      }
      break;
    case 'F':
      if (n >= 0 && s.topMargin + n * s.vmi <= s.pageLength) s.textLength = n * s.vmi;
      break;
    case 'L':
      if (n == 0 || n == 1) s.perforationSkip = n == 1;
      break;
    case 'D':
      if (n > 0 && n <= 48) s.vmi = kDotsPerInch / n;
      break;
    case 'C':
      if (n >= 0 && n <= 336) s.vmi = n * kDotsPerInch / 48;
      break;
    case 'X':
      s.copies = std::clamp(static_cast<int>(n), 1, kMaxCopies);
      break;
    default:
      break;
  }
}

// Sets the font pitch, which also sets the character spacing.
void SetPitch(Interpreter& s, double pitch) {
  if (pitch <= 0 || pitch > 100) return;
  s.pitch = pitch;
  s.hmi = kDotsPerInch / pitch;
}

// Carries out one parameter of an escape sequence.
void Command(Interpreter& s, char family, char group, char p, const Value& v) {
  const double n = v.number;
  if (family == '&' && group == 'l') return PageFormatCommand(s, p, v);
  if (family == '&' && group == 'a') {
    if (p == 'H') MoveX(s, v, n * kDotsPerDecipoint);
    if (p == 'V') MoveY(s, v, n * kDotsPerDecipoint);
    if (p == 'C') MoveX(s, v, n * s.hmi);
    if (p == 'R') {
      s.y = v.relative ? s.y + n * s.vmi : s.topMargin + 0.75 * s.vmi + n * s.vmi;
      ClampCursor(s);
    }
    if (p == 'L' && n >= 0 && n * s.hmi < s.rightMargin) s.leftMargin = n * s.hmi;
    if (p == 'M' && n >= 0 && (n + 1) * s.hmi > s.leftMargin)
      s.rightMargin = std::min((n + 1) * s.hmi, s.logicalWidth);
    return;
  }
  if (family == '*' && group == 'p') {
    if (p == 'X') MoveX(s, v, n);
    if (p == 'Y') MoveY(s, v, n);
    return;
  }
  if (family == '&' && group == 'f' && p == 'S') {
    if (n == 0 && s.stack.size() < kMaxStack) s.stack.push_back({s.x, s.y});
    if (n == 1 && !s.stack.empty()) {
      s.x = s.stack.back().x;
      s.y = s.stack.back().y;
      s.stack.pop_back();
      ClampCursor(s);
    }
    return;
  }
  if (family == '&' && group == 'k') {
    if (p == 'H' && n >= 0) s.hmi = n * kDotsPerInch / 120;
    if (p == 'G' && n >= 0 && n <= 3) s.lineTermination = static_cast<int>(n);
    if (p == 'S') SetPitch(s, n == 2 ? 16.67 : n == 4 ? 12 : 10);
    return;
  }
  if (family == '&' && group == 'd') {
    if (p == 'D') s.underline = true;
    if (p == '@') s.underline = false;
    return;
  }
  if (family == '&' && group == 's' && p == 'C') {
    s.wrap = n == 0;
    return;
  }
  if (family == '(' && group == 's') {
    if (p == 'H') SetPitch(s, n);
    if (p == 'S') {
      const int posture = static_cast<int>(n) % 4;
      s.italic = posture == 1 || posture == 2;
    }
    if (p == 'B') s.bold = n > 0;
    return;
  }
  if (family == '(' && group == 0 && (p == 'U' || p == 'N')) {
    s.symbolSet = SelectedSymbolSet(static_cast<int>(n), p, s.symbolSet);
    return;
  }
  if (family == '(' && group == 0 && p == '@' && n == 3) {  // the default font
    SetPitch(s, 10);
    s.bold = s.italic = false;
    return;
  }
  if (family == '*' && group == 'c') {
    if (p == 'A' && n >= 0) s.rectWidth = n;
    if (p == 'B' && n >= 0) s.rectHeight = n;
    if (p == 'H' && n >= 0) s.rectWidth = std::ceil(n * kDotsPerDecipoint - kEpsilon);
    if (p == 'V' && n >= 0) s.rectHeight = std::ceil(n * kDotsPerDecipoint - kEpsilon);
    if (p == 'G') s.fillId = static_cast<int>(n);
    if (p == 'P') FillRectangle(s, static_cast<int>(n));
    return;
  }
  if (family == '*' && group == 't' && p == 'R' && n > 0) {
    s.rasterResolution = RasterResolution(n);
    return;
  }
  if (family == '*' && group == 'r') {
    if (p == 'A') StartRaster(s, static_cast<int>(n));
    if (p == 'B' || p == 'C') EndRaster(s);
    if (p == 'S' && n >= 0) s.rasterWidth = static_cast<int>(n);
    return;
  }
  if (family == '*' && group == 'b') {
    if (p == 'M' && n >= 0) s.compression = static_cast<int>(n);
    if (p == 'Y' && n > 0) {
      s.y += n * kDotsPerInch / s.rasterResolution;
      s.openRaster = -1;
      ClampCursor(s);
    }
    return;
  }
}

// Skips a PJL job header (lines beginning with "@PJL") from `i`.
size_t SkipPjl(std::string_view pcl, size_t i) {
  while (pcl.substr(i).starts_with("@PJL")) {
    const size_t end = pcl.find('\n', i);
    i = end == std::string_view::npos ? pcl.size() : end + 1;
  }
  return i;
}

// Reads the value field of a parameter from `i` (blanks around it allowed).
Value ReadValue(std::string_view pcl, size_t& i) {
  Value v;
  auto skipBlanks = [&] {
    while (i < pcl.size() && pcl[i] == ' ') ++i;
  };
  skipBlanks();
  bool negative = false;
  if (i < pcl.size() && (pcl[i] == '+' || pcl[i] == '-')) {
    negative = pcl[i++] == '-';
    v.relative = v.given = true;
    skipBlanks();
  }
  double number = 0;
  while (i < pcl.size() && std::isdigit(static_cast<unsigned char>(pcl[i]))) {
    number = std::min(number * 10 + (pcl[i++] - '0'), 1e9);
    v.given = true;
  }
  if (i < pcl.size() && pcl[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < pcl.size() && std::isdigit(static_cast<unsigned char>(pcl[i]))) {
      number += (pcl[i++] - '0') * scale;
      scale /= 10;
      v.given = true;
    }
  }
  skipBlanks();
  v.number = ClampValue(negative ? -number : number);
  return v;
}

// Interprets the parameterized escape sequence whose family character is
// at `i`; returns the index after it (and after any data it carries).
size_t EscapeSequence(Interpreter& s, std::string_view pcl, size_t i) {
  const char family = pcl[i++];
  char group = 0;
  if (i < pcl.size() && pcl[i] >= '`' && pcl[i] <= '~') group = pcl[i++];
  while (i < pcl.size()) {
    const size_t start = i;
    const Value v = ReadValue(pcl, i);
    if (i >= pcl.size()) return i;
    const char c = pcl[i];
    const bool combined = c >= '`' && c <= '~';
    const bool terminating = c >= '@' && c <= '^';
    if (!combined && !terminating) return start;  // malformed: the rest is data
    ++i;
    const char p = combined ? static_cast<char>(c - 32) : c;
    const bool carriesData = p == 'W' || (family == '&' && group == 'p' && p == 'X');
    if (carriesData) {
      const size_t count = std::min(static_cast<size_t>(std::max(0.0, v.number)), pcl.size() - i);
      const std::string_view data = pcl.substr(i, count);
      i += count;
      if (family == '*' && group == 'b') RasterRow(s, data);
      if (family == '&' && group == 'p') TransparentData(s, data);
    } else if (family == '%') {
      if (p == 'X') {  // universal exit: a new job
        Reset(s);
        return SkipPjl(pcl, i);
      }
      if (p == 'B') {  // HP-GL/2 is not drawn: skipped up to the next escape
        const size_t next = pcl.find(kEsc, i);
        return next == std::string_view::npos ? pcl.size() : next;
      }
    } else {
      Command(s, family, group, p, v);
    }
    if (terminating) break;
  }
  return i;
}

// Interprets one control code or two-character escape sequence.
void ControlCode(Interpreter& s, uint8_t c) {
  switch (c) {
    case '\r':
      CarriageReturn(s);
      if (s.lineTermination == 1 || s.lineTermination == 3) LineFeed(s);
      break;
    case '\n':
      LineFeed(s);
      break;
    case '\f':
      FormFeed(s);
      break;
    case '\b':
      s.x = std::max(s.leftMargin, s.x - s.hmi);
      break;
    case '\t': {
      const double tab = 8 * s.hmi;
      if (tab > 0) {
        const double next = s.leftMargin + (std::floor((s.x - s.leftMargin) / tab + kEpsilon) + 1) * tab;
        s.x = std::min(next, s.rightMargin);
      }
      break;
    }
    default:
      break;  // other control codes (SO, SI, NUL, ...) print nothing
  }
}

}  // namespace

bool PclPaperByName(std::string_view name, PaperSize& paper) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const PaperSize& p : kPclPapers) {
    if (p.name == lower) {
      paper = p;
      return true;
    }
  }
  return false;
}

bool ResolvePaper(PaperChoice choice, PaperSize& paper, std::string& error) {
  switch (choice) {
    case PaperChoice::Letter:
      return PclPaperByName("letter", paper);
    case PaperChoice::Legal:
      return PclPaperByName("legal", paper);
    case PaperChoice::A4:
      return PclPaperByName("a4", paper);
    case PaperChoice::System:
      break;
  }
  paperinit();
  char* system = systempapername();
  std::string name = system ? system : (defaultpapername() ? defaultpapername() : "letter");
  std::free(system);
  bool found = PclPaperByName(name, paper);
  if (!found) {
    if (const struct paper* info = paperinfo(name.c_str())) {
      paper = PaperSize();
      paper.name = name;
      paper.width = paperpswidth(info) * kDotsPerInch / 72;
      paper.height = paperpsheight(info) * kDotsPerInch / 72;
      found = paper.width > 0 && paper.height > 0;
    }
  }
  paperdone();
  if (!found) error = "Unknown paper size \"" + name + "\"";
  return found;
}

std::vector<PageDrawing> InterpretPcl(std::string_view pcl, const PaperSize& paper,
                                      bool paperFixed) {
  LayoutOptions layout;
  layout.paperFixed = paperFixed;
  return InterpretPcl(pcl, paper, layout);
}

// Runs the stream through the interpreter on the (enlarged) paper.
std::vector<PageDrawing> InterpretPcl(std::string_view pcl, const PaperSize& paper,
                                      const LayoutOptions& layout) {
  Interpreter s;
  s.enlarge = layout.enlarge > 0 ? layout.enlarge : 1;
  s.defaultPaper = Enlarged(paper, s.enlarge);
  s.paperFixed = layout.paperFixed;
  s.cache = CacheOfLayout(layout.cache, s.enlarge);
  if (s.cache) {
    s.page.ops.reserve(s.cache->pageOps);
    s.opLines.reserve(s.cache->pageOps);
  }
  Reset(s);
  // With a cache the stream goes line by line (each up to and with its line
  // feed), each line drawn as last time or recorded for next time.
  size_t lineNumber = 0, lineEnd = 0;
  bool lineStart = s.cache != nullptr;
  LineEffect* recording = nullptr;
  for (size_t i = 0; i < pcl.size();) {
    if (lineStart) {
      lineStart = false;
      recording = nullptr;
      const size_t feed = pcl.find('\n', i);
      lineEnd = feed == std::string_view::npos ? pcl.size() : feed + 1;
      if (s.cache->lines.size() <= lineNumber) s.cache->lines.resize(lineNumber + 1);
      LineEffect& line = s.cache->lines[lineNumber++];
      const std::string_view bytes = pcl.substr(i, lineEnd - i);
      if (TakeLine(s, line, bytes)) {
        i = lineEnd;
        lineStart = true;
        continue;
      }
      recording = BeginLine(s, line, bytes) ? &line : nullptr;
    }
    const auto c = static_cast<uint8_t>(pcl[i]);
    if (c == kEsc) {
      ++i;
      if (i >= pcl.size()) break;
      const auto next = static_cast<uint8_t>(pcl[i]);
      if (next >= '!' && next <= '/') {
        i = EscapeSequence(s, pcl, i);
      } else if (next >= '0' && next <= '~') {
        ++i;
        if (next == 'E') Reset(s);
        if (next == '9') {
          s.leftMargin = 0;
          s.rightMargin = s.logicalWidth;
        }
        if (next == '=') MoveDown(s, s.vmi / 2);
      }
      continue;  // an escape before a control code or another escape is dropped
    }
    if (c < ' ') {
      ControlCode(s, c);
    } else {
      PrintCharacter(s, c);
    }
    ++i;
    // A line feed read as one ends the line; a line whose feed was data of
    // an escape sequence is not kept.
    if (c == '\n' && s.cache) {
      if (recording && i == lineEnd) EndLine(s, *recording);
      recording = nullptr;
      s.keptOps = 0;
      lineStart = true;
    }
  }
  Eject(s, false);
  return std::move(s.pages);
}

// The dot patterns of the shading levels, measured on a PCL printer's page
// at 300 dpi: each level blackens so many of 64 dots.
double ShadeCoverage(int level) {
  static constexpr std::pair<int, int> kDots[] = {{2, 1},   {10, 2},  {15, 8},  {30, 16},
                                                  {45, 28}, {70, 42}, {90, 54}, {100, 64}};
  for (const auto& [percent, dots] : kDots)
    if (level <= percent) return level <= 0 ? 0 : dots / 64.0;
  return 1;
}

int SheetCount(const std::vector<PageDrawing>& pages) {
  int sheets = 0;
  for (const PageDrawing& p : pages) sheets += p.copies;
  return sheets;
}

const PageDrawing* PageOfSheet(const std::vector<PageDrawing>& pages, int sheet) {
  if (sheet < 0) return nullptr;
  for (const PageDrawing& p : pages) {
    if (sheet < p.copies) return &p;
    sheet -= p.copies;
  }
  return nullptr;
}
