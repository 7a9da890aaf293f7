// The graphics preview of the whole form: the page drawing and paging loop,
// the picture it draws into, its display in the terminal (sixel, kitty or
// block characters through libchafa) and its PNG file (libpng), both in
// the renderer module.
#include "commands/preview.h"


#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>

#include "commands/print_command.h"
#include "commands/text_preview.h"
#include "console/console.h"
#include "console/chafa_picture.h"
#include "console/cp437.h"
#include "console/keycode.h"
#include "console/system.h"
#include "console/terminal_backend.h"
#include "model/form.h"
#include "model/file_io.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "print/page_job.h"
#include "print/palette_png.h"
#include "print/render_module.h"

namespace {

// The key that writes the picture as a PNG file, the key that switches to
// the printed page and back, and the line that says so.
constexpr int kSaveKey = key::F10;
constexpr int kPrintedKey = key::F3;
constexpr std::string_view kSaveHint = "<F3> = Printed page    <F10> = Save as PNG file";
constexpr int kShadowColour = 0;

PreviewState g_last;

// RGB of the sixteen PC colours.
constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// RGB of a colour number as the picture's mode shows it.
uint32_t ColourRgb(const PreviewPicture& p, int colour) {
  if (p.twoColour) return colour == 0 ? 0x000000 : 0xFFFFFF;
  return kPalette[colour & 15];
}

// Sets one pixel; points outside the picture are left out.
void Plot(PreviewPicture& p, int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
  p.pixels[static_cast<size_t>(y) * p.width + x] = static_cast<uint8_t>(colour);
}

// The pixels of one bitmap row at (x, y) in `colour`.
void PlotBits(PreviewPicture& p, uint8_t bits, int x, int y, int colour) {
  for (int j = 0; j < 8; ++j)
    if (bits & (0x80 >> j)) Plot(p, x + j, y, colour);
}

// Keys that step back: Esc, the right button, F1, F2 and PgUp.
bool IsStepBackKey(int k) {
  return k == key::Esc || k == key::MouseRight || k == key::F1 || k == key::F2 || k == key::PgUp;
}

// ---- the terminal picture -------------------------------------------------

// The picture as RGBA bytes of `width` x `height` pixels. Each pixel takes
// the drawing colour when any picture pixel under it has it, so that lines
// one pixel thin survive a smaller size; otherwise the colour most of them
// have.
std::vector<uint8_t> Rgba(const PreviewPicture& p, int width, int height, int drawColour) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
  for (int ty = 0; ty < height; ++ty) {
    int y0 = ty * p.height / height, y1 = std::max(y0 + 1, (ty + 1) * p.height / height);
    for (int tx = 0; tx < width; ++tx) {
      int x0 = tx * p.width / width, x1 = std::max(x0 + 1, (tx + 1) * p.width / width);
      std::array<int, 16> count{};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++count[p.At(x, y) & 15];
      int colour = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
      if (count[drawColour & 15] > 0) colour = drawColour;
      uint32_t rgb = ColourRgb(p, colour);
      uint8_t* px = &out[(static_cast<size_t>(ty) * width + tx) * 4];
      px[0] = static_cast<uint8_t>(rgb >> 16);
      px[1] = static_cast<uint8_t>(rgb >> 8);
      px[2] = static_cast<uint8_t>(rgb);
      px[3] = 255;
    }
  }
  return out;
}

// Where a picture is shown: the cells it takes and the pixels of a cell.
struct CanvasSize {
  int cols = 1, rows = 1;
  int cellWidth = 10, cellHeight = 20;
};

// The cells that show a picture of `aspect` (width / height) as large as it
// fits into `cols` x `rows` cells.
CanvasSize FitCanvas(double aspect, int cols, int rows, int cellWidth, int cellHeight) {
  const int areaW = cols * cellWidth, areaH = rows * cellHeight;
  const int shownW = std::min(areaW, static_cast<int>(areaH * aspect));
  const int shownH = static_cast<int>(shownW / aspect);
  return {std::max(1, shownW / cellWidth), std::max(1, shownH / cellHeight), cellWidth,
          cellHeight};
}

// The densest symbols this terminal shows (see DensestSymbolsFor).
PictureSymbols TerminalDensestSymbols() {
  static const locale_t charset = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  const bool utf8 = !AsciiOutput() && charset &&
                    std::string_view(nl_langinfo_l(CODESET, charset)) == "UTF-8";
  const char* vte = std::getenv("VTE_VERSION");
  const char* program = std::getenv("TERM_PROGRAM");
  return DensestSymbolsFor(TerminalType(), utf8, vte ? std::atoi(vte) : 0, program ? program : "",
                           PictureOctantsAvailable());
}

// The picture library's symbol set of a picture symbol set.
PictureSymbolSet SymbolSetOf(PictureSymbols symbols) {
  switch (symbols) {
    case PictureSymbols::Ascii: return PictureSymbolSet::Ascii;
    case PictureSymbols::HalfBlocks: return PictureSymbolSet::HalfBlocks;
    case PictureSymbols::Braille: return PictureSymbolSet::Braille;
    case PictureSymbols::Sextants: return PictureSymbolSet::Sextants;
    case PictureSymbols::Octants: return PictureSymbolSet::Octants;
  }
  return PictureSymbolSet::Blocks;
}

// The terminal bytes of the preview picture in `mode`, fitted at the
// screen's 4:3 shape into `cols` x `rows` cells of cellWidth x cellHeight
// pixels.
std::string PictureBytes(const PreviewPicture& p, int drawColour, GraphicsMode mode, int cols,
                         int rows, int cellWidth, int cellHeight) {
  const CanvasSize size = FitCanvas(4.0 / 3.0, cols, rows, cellWidth, cellHeight);
  // Pixel modes get the picture at the size shown; symbols 8 x 8 pixels a cell.
  int w = mode == GraphicsMode::Symbols ? size.cols * 8 : size.cols * cellWidth;
  int h = mode == GraphicsMode::Symbols ? size.rows * 8 : size.rows * cellHeight;
  return TerminalPictureBytes(Rgba(p, w, h, drawColour), w, h, mode, size.cols, size.rows,
                              size.cellWidth, size.cellHeight);
}

// The terminal bytes of a printed page in `mode`, drawn at the size it is
// shown in `cols` x `rows` cells; empty when it cannot be drawn.
std::string PrintedPageBytes(const PageDrawing& page, GraphicsMode mode, int cols, int rows,
                             int cellWidth, int cellHeight) {
  const CanvasSize size = FitCanvas(page.width / page.height, cols, rows, cellWidth, cellHeight);
  RgbImage image;
  std::string error;
  if (!DrawPageRgbFit(page, size.cols * cellWidth, size.rows * cellHeight, image, error))
    return {};
  std::vector<uint8_t> rgba(static_cast<size_t>(image.width) * image.height * 4, 255);
  for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i)
    for (int b = 0; b < 3; ++b) rgba[i * 4 + b] = image.pixels[i * 3 + b];
  return TerminalPictureBytes(rgba, image.width, image.height, mode, size.cols, size.rows,
                              size.cellWidth, size.cellHeight);
}

// The dots a cell of a symbol set holds across and down (ASCII shapes are
// matched against 2 x 4).
void SymbolDots(PictureSymbols symbols, int& across, int& down) {
  across = symbols == PictureSymbols::HalfBlocks ? 1 : 2;
  down = symbols == PictureSymbols::HalfBlocks ? 2 : symbols == PictureSymbols::Sextants ? 3 : 4;
}

// The printed page at the width of `cols` cells in the densest symbols the
// terminal shows: `rows` text rows from row `top` (0-based, kept within the
// page) on. `totalRows` receives the rows the whole page takes. Each dot is
// dark where a black pixel lies under it, so that thin rules survive, and
// grey areas (shading) become dots as dense as they are dark.
std::string PrintedPageSymbolBytes(const PageDrawing& page, int cols, int rows, int cellWidth,
                                   int cellHeight, int& top, int& totalRows) {
  RgbImage image;
  std::string error;
  totalRows = 0;
  // Drawn at twice the size shown, so that a rule one printer line thin
  // still has black pixels.
  constexpr int kScale = 2;
  cellWidth *= kScale;
  cellHeight *= kScale;
  if (!DrawPageRgbFit(page, cols * cellWidth, cols * cellWidth * 4, image, error)) return {};
  totalRows = std::max(1, (image.height + cellHeight - 1) / cellHeight);
  top = std::clamp(top, 0, std::max(0, totalRows - rows));
  const int shown = std::min(rows, totalRows - top);
  const PictureSymbols symbols = TerminalDensestSymbols();
  int across = 1, down = 2;
  SymbolDots(symbols, across, down);
  const int w = cols * across, h = shown * down;
  std::vector<bool> dark(static_cast<size_t>(w) * h);
  for (int dy = 0; dy < h; ++dy) {
    const int y0 = top * cellHeight + dy * cellHeight / down;
    const int y1 = std::max(y0 + 1, top * cellHeight + (dy + 1) * cellHeight / down);
    for (int dx = 0; dx < w; ++dx) {
      const int x0 = dx * image.width / w, x1 = std::max(x0 + 1, (dx + 1) * image.width / w);
      int darkest = 255, sum = 0, count = 0;
      for (int y = y0; y < y1 && y < image.height; ++y)
        for (int x = x0; x < x1 && x < image.width; ++x) {
          const uint8_t* px = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
          const int light = (px[0] * 3 + px[1] * 6 + px[2]) / 10;
          darkest = std::min(darkest, light);
          sum += light;
          ++count;
        }
      // An ordered (Bayer) threshold spreads the dots of a grey evenly.
      static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
      const int darkness = count ? 255 - sum / count : 0;
      dark[static_cast<size_t>(dy) * w + dx] =
          darkest < 128 || darkness > kBayer[dy % 4][dx % 4] * 16 + 8;
    }
  }
  // The dots at 8 x 8 pixels a cell, each a sharp block, so that every
  // cell's pattern is one of the set's symbols.
  const int pw = cols * 8, ph = shown * 8;
  std::vector<uint8_t> rgba(static_cast<size_t>(pw) * ph * 4, 255);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x)
      if (dark[static_cast<size_t>(y * h / ph) * w + x * w / pw]) {
        uint8_t* out = &rgba[(static_cast<size_t>(y) * pw + x) * 4];
        out[0] = out[1] = out[2] = 0;
      }
  return TerminalPictureBytes(rgba, pw, ph, GraphicsMode::Symbols, cols, shown, cellWidth / kScale,
                              cellHeight / kScale, SymbolSetOf(symbols), true);
}

// A picture's terminal bytes for `mode` and the cells it may take.
using PictureMaker =
    std::function<std::string(GraphicsMode mode, int cols, int rows, int cellWidth, int cellHeight)>;

// Shows a picture in the terminal with `notice` on the line below it;
// nothing happens without a terminal.
void ShowOnTerminal(const PictureMaker& picture, std::string_view notice) {
  GraphicsMode mode = TerminalGraphicsMode();
  if (mode == GraphicsMode::None) return;
  TerminalGeometry g = TerminalSize();
  if (g.cols < 2 || g.rows < 3) return;
  int cellWidth = 10, cellHeight = 20;  // a common cell shape when the terminal does not say
  if (g.pixelWidth > 0 && g.pixelHeight > 0) {
    cellWidth = std::max(1, g.pixelWidth / g.cols);
    cellHeight = std::max(1, g.pixelHeight / g.rows);
  }
  int rows = g.rows - 1;  // the last line carries the notice
  std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  if (mode == GraphicsMode::Kitty) out += "\x1b_Ga=d\x1b\\";
  out += picture(mode, g.cols, rows, cellWidth, cellHeight);
  // Without the renderer there is no picture; the notice says why.
  if (!RenderModule()) notice = RenderModuleError();
  out += "\x1b[0m\x1b[" + std::to_string(g.rows) + ";1H\x1b[2K";
  out += std::string(notice.substr(0, static_cast<size_t>(g.cols - 1)));
  WriteTerminalGraphics(out);
}

// Shows the preview picture with `notice` below it.
void ShowPicture(const PreviewState& st, std::string_view notice) {
  ShowOnTerminal(
      [&](GraphicsMode mode, int cols, int rows, int cellWidth, int cellHeight) {
        return PictureBytes(st.picture, st.set.drawColour, mode, cols, rows, cellWidth,
                            cellHeight);
      },
      notice);
}

// Shows the printed sheet the state points at with `notice` below it.
void ShowPrintedPage(PreviewState& st, std::string_view notice) {
  ++st.printedShown;
  const PageDrawing* page = PageOfSheet(st.printedPages, st.printedSheet);
  if (!page) return;
  ShowOnTerminal(
      [&](GraphicsMode mode, int cols, int rows, int cellWidth, int cellHeight) {
        if (mode != GraphicsMode::Symbols)
          return PrintedPageBytes(*page, mode, cols, rows, cellWidth, cellHeight);
        st.printedVisible = rows;
        return PrintedPageSymbolBytes(*page, cols, rows, cellWidth, cellHeight, st.printedTop,
                                      st.printedRows);
      },
      notice);
}

// Removes what the preview put on the terminal that text does not cover.
void ClearTerminalPicture() {
  if (TerminalGraphicsMode() == GraphicsMode::Kitty) WriteTerminalGraphics("\x1b_Ga=d\x1b\\");
}

// Writes the picture under its file name in the current directory and
// returns the line that says how it went.
std::string SavePicture(const PreviewPicture& p) {
  std::string name = PreviewPngName();
  std::error_code ec;
  std::filesystem::path where = std::filesystem::current_path(ec) / name;
  if (!WritePreviewPng(p, where.string()))
    return RenderModule() ? "Could not write " + where.string() : RenderModuleError();
  return "Picture written to " + where.string();
}

// Makes the printed pages of the form once per preview.
void MakePrintedPages(PreviewState& st) {
  if (st.printedMade) return;
  st.printedMade = true;
  const PrintJob job{form, PrintedPageSettings(), PrinterCodeTable, form.FormPath};
  PageOptions options;
  options.fit = true;  // as the PDF kind of F6 makes it
  if (!PrintedPagesOfJob(job, options, st.printedPages, st.printedError))
    st.printedPages.clear();
  st.printedSheet = 0;
}

// The line under the printed page: where it stands and the keys.
std::string PrintedNotice(const PreviewState& st) {
  const int sheets = SheetCount(st.printedPages);
  // Without graphics the page is taller than the screen and scrolls.
  const bool scrolls = TerminalGraphicsMode() == GraphicsMode::Symbols;
  std::string where = sheets > 1 ? "Printed page " + std::to_string(st.printedSheet + 1) + " of " +
                                       std::to_string(sheets)
                                 : "Printed page";
  if (sheets > 1 || scrolls) where += "  <PgDn> <PgUp>";
  return where + (st.asText ? "  <F3> = Form rows" : "  <F3> = Screen picture") +
         "  <F10> = Save as PNG  <Esc>";
}

// Writes the printed sheet shown as a PNG file in the current directory and
// returns the line that says how it went.
std::string SavePrintedPage(const PreviewState& st) {
  const PageDrawing* page = PageOfSheet(st.printedPages, st.printedSheet);
  if (!page) return "Nothing to save";
  PageDrawing one = *page;
  one.copies = 1;
  PageOptions options;
  options.dpi = kDefaultPngDpi;
  std::vector<std::string> pngs;
  std::string error;
  const std::string name = PrintedPagePngName(st.printedSheet, SheetCount(st.printedPages));
  if (!RenderPagesToPng({one}, options, pngs, error) ||
      !WriteFilesWhole({{name, std::move(pngs.front())}}, error))
    return "Could not write " + name + ": " + error;
  std::error_code ec;
  return "Picture written to " + (std::filesystem::current_path(ec) / name).string();
}

// Shows the printed page until F3 goes back to the screen picture (0 is
// returned) or a key leaves it: Esc or a right click leave the preview, F1
// and F2 go back and apply. PgDn and PgUp turn the sheets, F10 writes the
// sheet as a PNG file; other keys are ignored. `redraw` is how the caller
// shows its picture again after a resize.
int PrintedPageView(PreviewState& st, const std::function<void()>& redraw) {
  st.showingPrinted = true;
  std::string notice = PrintedNotice(st);
  ShowPrintedPage(st, notice);
  SetTerminalPictureRedraw([&] { ShowPrintedPage(st, notice); });
  struct Back {
    PreviewState& st;
    const std::function<void()>& redraw;
    ~Back() {
      st.showingPrinted = false;
      SetTerminalPictureRedraw(redraw);
    }
  } back{st, redraw};
  const int sheets = SheetCount(st.printedPages);
  int r = 0, c = 0;
  for (;;) {
    const int k = WaitKey(r, c);
    if (k == kPrintedKey) return 0;
    if (k == key::Esc || k == key::MouseRight || k == key::F1 || k == key::F2) return k;
    if (k == key::PgDn || k == key::PgUp) {
      // Over the sheet shown first (where it is taller than the screen),
      // then to the next or the previous sheet.
      const int step = std::max(1, st.printedVisible - 1);
      if (k == key::PgDn && st.printedTop + st.printedVisible < st.printedRows) {
        st.printedTop += step;
      } else if (k == key::PgUp && st.printedTop > 0) {
        st.printedTop = std::max(0, st.printedTop - step);
      } else {
        const int next = st.printedSheet + (k == key::PgDn ? 1 : -1);
        if (next < 0 || next >= sheets) continue;
        st.printedSheet = next;
        // Up onto the previous sheet shows its end (the top is kept within
        // the sheet when it is drawn).
        st.printedTop = k == key::PgUp && st.printedVisible > 0 ? 1 << 20 : 0;
      }
      notice = PrintedNotice(st);
    } else if (k == kSaveKey) {
      notice = SavePrintedPage(st);
    } else {
      continue;
    }
    ShowPrintedPage(st, notice);
  }
}

// Shows a finished page and waits for a key; the save key writes the
// picture, says so, and waits again; F3 shows the printed page until it
// is pressed again.
// A resize or a stop meanwhile shows the picture again (at the new size).
int WaitPageKey(PreviewState& st) {
  ++st.pagesShown;
  std::string notice(kSaveHint);
  ShowPicture(st, notice);
  const std::function<void()> redraw = [&] { ShowPicture(st, notice); };
  SetTerminalPictureRedraw(redraw);
  struct RedrawEnd {
    ~RedrawEnd() { SetTerminalPictureRedraw(nullptr); }
  } end;
  int r = 0, c = 0;
  for (;;) {
    int k = WaitKey(r, c);
    if (k == kPrintedKey) {
      MakePrintedPages(st);
      if (st.printedPages.empty()) {
        ErrorBeep();
        notice = st.printedError + "  " + std::string(kSaveHint);
      } else {
        k = PrintedPageView(st, redraw);
        if (k != 0) return k;
        notice = kSaveHint;
      }
      ShowPicture(st, notice);
      continue;
    }
    if (k != kSaveKey) return k;
    notice = SavePicture(st.picture);
    ShowPicture(st, notice);
  }
}

// The keys the drawing acts on at once.
bool TakenWhileDrawing(int k) { return IsStepBackKey(k) || k == key::PgDn; }

// Hides the text cursor and the mouse pointer for the preview and brings
// them back afterwards, however the preview is left.
struct TextScreenHidden {
  TextScreenHidden()
      : cursor(Screen().cursorVisible), pointer(Screen().pointerVisible) {
    ShowCursor(false);
    MouseHide();
  }
  ~TextScreenHidden() {
    ShowCursor(cursor);
    if (pointer) MouseShow();
  }
  bool cursor, pointer;
};

// Writes the picture as a PNG file to the open `file`; false on failure.
bool WritePng(const PreviewPicture& p, FILE* file) {
  std::array<uint32_t, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = ColourRgb(p, i);
  return WritePalettePng(file, p.width, p.height, p.pixels.data(), palette);
}

}  // namespace

uint8_t PreviewPicture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[static_cast<size_t>(y) * width + x];
}

PreviewSettings PreviewSettingsFor(int adapter, int formRows) {
  PreviewSettings s;
  if (adapter == 3) {
    s.pageSize = 23;
    s.drawColour = 0;
    s.backColour = 7;
    s.textShadow = false;
    s.height = 200;
    s.textRowHeight = 8;
  } else {
    s.pageSize = adapter == 8 ? 39 : 41;
  }
  s.pageSize = std::max(1, std::min(s.pageSize, formRows));
  s.startPageSize = s.pageSize;
  return s;
}

PreviewState NewPreviewState(int adapter) {
  PreviewState st;
  st.set = PreviewSettingsFor(adapter, form.FormRows);
  st.picture.width = st.set.width;
  st.picture.height = st.set.height;
  st.picture.twoColour = adapter == 3;
  st.picture.pixels.assign(static_cast<size_t>(st.set.width) * st.set.height,
                           static_cast<uint8_t>(st.set.backColour));
  st.font = RomFont8All();
  st.font.resize(256 * 8);
  st.y = st.set.topMargin;
  return st;
}

void StartPreviewPage(PreviewState& st) {
  std::fill(st.picture.pixels.begin(), st.picture.pixels.end(),
            static_cast<uint8_t>(st.set.backColour));
  // The key line as text row 1 shows it: light characters in black cells.
  int left = (kPreviewKeyLineColumn - 1) * 8;
  int titleColour = st.picture.twoColour ? 7 : 15;
  int glyphTop = (st.set.textRowHeight - 8) / 2;
  for (size_t n = 0; n < kPreviewKeyLine.size(); ++n) {
    int x = left + static_cast<int>(n) * 8;
    for (int y = 0; y < st.set.textRowHeight; ++y)
      for (int j = 0; j < 8; ++j) Plot(st.picture, x + j, y, 0);
    int code = static_cast<uint8_t>(kPreviewKeyLine[n]);
    for (int i = 0; i < 8; ++i)
      PlotBits(st.picture, st.font[code * 8 + i], x, glyphTop + i, titleColour);
  }
  st.bold = st.underline = st.italic = false;
}

void DrawPreviewChar(PreviewState& st, int code) {
  PreviewPicture& p = st.picture;
  bool thick = st.text && st.bold;
  for (int i = 0; i < 8; ++i) {
    uint8_t bits = st.font[(code & 255) * 8 + i];
    if (bits == 0) continue;
    int s = st.italic ? i : 0;
    int x = st.x - s, y = st.y + i;
    if (st.shadow) {
      PlotBits(p, bits, x + 2, y + 2, kShadowColour);
      if (thick) PlotBits(p, bits, x + 3, y + 3, kShadowColour);
    }
    PlotBits(p, bits, x, y, st.set.drawColour);
    if (thick) PlotBits(p, bits, x + 1, y, st.set.drawColour);
  }
}

void DrawPreviewRow(PreviewState& st, int row) {
  if (row < 1 || row > kGridRows) return;
  for (int c = 1; c <= form.FormCols && c <= kGridCols; ++c) {
    int k = form.FormGrid[row][c];
    bool draw = true;
    int glyph = k;
    switch (k) {
      case 225: st.bold = true; draw = false; break;
      case 226: st.bold = false; draw = false; break;
      case 227: st.underline = true; draw = false; break;
      case 228: st.underline = false; draw = false; break;
      case 229: st.italic = true; draw = false; break;
      case 230: st.italic = false; draw = false; break;
      case 1: case 2: case 16: case 17: case 30: case 31:
        st.shadow = st.set.textShadow;
        break;
      default:
        if (k >= 32 && k <= 175) {
          st.shadow = st.set.textShadow;
          st.text = true;
        } else if (k < 32) {
          glyph = 250;  // control codes show as a centred dot
        } else {
          st.shadow = false;
          st.text = false;
          draw = k != 224 && (k < 231 || k > 243);  // printer-code markers leave a gap
        }
    }
    if (draw) DrawPreviewChar(st, glyph);
    if (k != 227 && st.text && st.underline)
      for (int j = 0; j < 8; ++j) Plot(st.picture, st.x + j, st.y + 8, st.set.drawColour);
    st.x += st.set.colPitch;
  }
}

void LimitPreviewSettings(PreviewSettings& s, int formRows) {
  const int rows = std::max(1, formRows);
  s.pageSize = std::clamp(s.pageSize, s.startPageSize, std::max(s.startPageSize, rows));
  s.colPitch = std::clamp(s.colPitch, 4, 10);
  s.rowPitch = std::clamp(s.rowPitch, 4, 10);
}

void ApplyCompressKey(PreviewSettings& s, int key, int formRows) {
  if (key == key::F1) {
    s.colPitch -= 2;
    s.rowPitch -= 2;
    s.pageSize += s.pageSize / 3 + 8;
  } else if (key == key::F2) {
    s.colPitch += 2;
    s.rowPitch += 2;
    s.pageSize += 8 - s.pageSize / 5;
  }
  LimitPreviewSettings(s, formRows);
}

void ApplyPreviewLimits(PreviewState& st) {
  PreviewSettings& s = st.set;
  int rows = std::max(1, form.FormRows);
  LimitPreviewSettings(s, rows);
  st.first = std::clamp(st.first, 1, std::max(1, rows - s.pageSize + 1));
  st.row = std::clamp(st.row, 1, std::max(1, rows - s.startPageSize + 1));
}

bool StepBackPreview(PreviewState& st, int key) {
  PreviewSettings& s = st.set;
  st.row = st.row - st.first - s.pageSize - 1;
  st.first -= s.pageSize;
  st.y = 8;
  if (key == key::Esc || key == key::MouseRight) return false;
  ApplyCompressKey(s, key, form.FormRows);
  ApplyPreviewLimits(st);
  // From the third page on the drawing restarts at the page's first row, so
  // that rows before it do not pile up on the same page.
  st.row = std::max(st.row, st.first);
  StartPreviewPage(st);
  return true;
}

std::string PreviewPngName() {
  std::string stem = std::filesystem::path(form.FormFileName).filename().stem().string();
  if (stem.empty() || stem == "." || stem == "..") stem = "NONAME";
  return stem + "-preview.png";
}

bool WritePreviewPng(const PreviewPicture& picture, const std::string& path) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height)
    return false;
  char* data = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&data, &size);
  if (!file) return false;
  bool ok = WritePng(picture, file);
  ok = std::fclose(file) == 0 && ok;
  std::string bytes = ok && data ? std::string(data, size) : std::string();
  std::free(data);
  std::string error;
  return ok && WriteFilesWhole({{path, std::move(bytes)}}, error);
}

// The form's stem, "-page.png", numbered among several sheets.
std::string PrintedPagePngName(int sheet, int sheets) {
  std::string stem = std::filesystem::path(form.FormFileName).filename().stem().string();
  if (stem.empty() || stem == "." || stem == "..") stem = "NONAME";
  return PngPageFileName(stem + "-page.png", sheet, sheets);
}

const PreviewState& LastPreview() { return g_last; }

// Draws rows and pages as the keys from `poll` and `wait` say.
void RunPreviewLoop(PreviewState& st, const std::function<int()>& poll,
                    const std::function<int(PreviewState&, bool)>& wait) {
  const int rows = form.FormRows;
  StartPreviewPage(st);
  st.first = 1;
  st.row = st.first;
  st.y = st.set.topMargin;
  for (;;) {
    while (st.row <= rows) {
      st.y += st.set.rowPitch;
      st.x = 1;
      int k = poll();
      if (IsStepBackKey(k)) {
        if (!StepBackPreview(st, k)) return;
        continue;
      }
      if (k == key::PgDn) {
        st.row = st.row - 1 + st.set.pageSize;
        st.first += st.set.pageSize;
        ApplyPreviewLimits(st);
        StartPreviewPage(st);
        st.y = st.set.topMargin;
        continue;
      }
      if (st.row > st.first + st.set.pageSize) {
        k = wait(st, false);
        if (IsStepBackKey(k)) {
          if (!StepBackPreview(st, k)) return;
          continue;
        }
        st.y = st.set.rowPitch + st.set.topMargin;
        st.first += st.set.pageSize;
        ApplyPreviewLimits(st);
        StartPreviewPage(st);
      }
      DrawPreviewRow(st, st.row);
      ++st.row;
    }
    int k = wait(st, true);
    if (k != key::F1 && k != key::F2 && k != key::PgUp) return;
    StepBackPreview(st, k);
    st.row = st.first;
  }
}

// The preview on the screen: keys polled while drawing, waited for at pages.
void GraphicsPreview() {
  g_last = NewPreviewState(VideoAdapter());
  TextScreenHidden hidden;
  int r = 0, c = 0;
  // Only the keys that change the drawing are taken while it runs; any
  // other key waits for the page's end.
  RunPreviewLoop(
      g_last, [&] { return PollKeyIf(TakenWhileDrawing, r, c); },
      [](PreviewState& st, bool) { return WaitPageKey(st); });
}

// The preview loop without keys, stopped at the page asked for.
bool PreviewPage(int adapter, int page, PreviewState& st, int& pages) {
  st = NewPreviewState(adapter);
  pages = 0;
  bool found = false;
  // No key while drawing; at each finished page the key that goes on, until
  // the page asked for is there.
  RunPreviewLoop(
      st, [] { return 0; },
      [&](PreviewState&, bool) {
        if (++pages != page) return static_cast<int>(' ');
        found = true;
        return key::Esc;
      });
  return found;
}

void DrawPicturePage(PreviewState& st, int first) {
  StartPreviewPage(st);
  st.first = first;
  st.y = st.set.topMargin;
  // A page shows its first row and P more, as the drawing loop does.
  for (int row = first; row <= form.FormRows && row <= first + st.set.pageSize; ++row) {
    st.y += st.set.rowPitch;
    st.x = 1;
    DrawPreviewRow(st, row);
  }
}

namespace {

// The line under a text page: the rows it shows and the keys beyond the
// legend's.
std::string TextPageNotice(const PreviewState& st) {
  std::string notice = " Rows " + std::to_string(st.first) + "-" +
                       std::to_string(st.first + std::max(0, st.textRows - 1)) + " of " +
                       std::to_string(form.FormRows);
  if (form.FormCols > kScreenCols)
    notice += ", columns " + std::to_string(st.leftCol) + "-" +
              std::to_string(std::min(form.FormCols, st.leftCol + kScreenCols - 1)) + " <\x1b\x1a>";
  return notice + "   <F3> = Printed page   <F10> = Save as PNG";
}

// Columns the Left and Right keys move the text page by.
constexpr int kTextColumnStep = 40;

// Shows a text page and waits for a key: F3 shows the printed page until it
// is pressed again, F10 writes the page's picture as a PNG file, Left and
// Right move over a form wider than the screen; any other key is returned.
int WaitTextPageKey(PreviewState& st, const TextPage& page) {
  ++st.pagesShown;
  st.textRows = page.rows;
  std::string notice = TextPageNotice(st);
  int r = 0, c = 0;
  for (;;) {
    DrawTextPage(page, st.leftCol, notice);
    int k = WaitKey(r, c);
    if (k == kPrintedKey) {
      MakePrintedPages(st);
      if (st.printedPages.empty()) {
        ErrorBeep();
        notice = " " + st.printedError + "   " + TextPageNotice(st);
        continue;
      }
      k = PrintedPageView(st, nullptr);
      ForceFullRepaint();  // the printed page covered the text screen
      if (k != 0) return k;
      notice = TextPageNotice(st);
    } else if (k == kSaveKey) {
      DrawPicturePage(st, st.first);
      notice = " " + SavePicture(st.picture);
    } else if (k == key::Left || k == key::Right) {
      const int widest = std::max(1, form.FormCols - kScreenCols + 1);
      st.leftCol = std::clamp(st.leftCol + (k == key::Right ? kTextColumnStep : -kTextColumnStep),
                              1, widest);
      notice = TextPageNotice(st);
    } else {
      return k;
    }
  }
}

}  // namespace

// Text packs two line rows on a screen line while F1 has brought the rows
// closer than they start.
bool TextCompressed(const PreviewSettings& s) { return s.rowPitch < PreviewSettings{}.rowPitch; }

void TextPreview() {
  g_last = NewPreviewState(VideoAdapter());
  PreviewState& st = g_last;
  st.asText = true;
  TextScreenHidden hidden;
  st.first = 1;
  for (;;) {
    const int lines = TextPageLines(Screen().rows);
    const bool compressed = TextCompressed(st.set);
    const TextPage page = LayoutTextPage(st.first, st.set.pageSize, lines, compressed);
    const bool lastPage = st.first + page.rows > form.FormRows;
    const int k = WaitTextPageKey(st, page);
    if (k == key::Esc || k == key::MouseRight) return;
    if (k == key::F1 || k == key::F2) {
      ApplyCompressKey(st.set, k, form.FormRows);
    } else if (k == key::PgUp) {
      if (st.first > 1)
        st.first = PreviousTextPageStart(st.first, st.set.pageSize, lines, compressed);
    } else if (lastPage) {
      return;
    } else {
      st.first += page.rows;
    }
  }
}

PreviewKind ChosenPreviewKind() {
  auto lower = [](std::string v) {
    const size_t start = v.find_first_not_of(" \t");
    v = start == std::string::npos ? "" : v.substr(start, v.find_last_not_of(" \t") - start + 1);
    for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return v;
  };
  const char* env = std::getenv("COBALT_PREVIEW");
  return ChoosePreviewKind(TerminalGraphicsMode(), lower(env ? env : ""),
                           lower(SettingsFileValue(kScreenSettingsFileName, "PREVIEW")));
}

void PrintPreview() {
  if (ChosenPreviewKind() == PreviewKind::Text) {
    TextPreview();
    if (LastPreview().printedShown > 0) ForceFullRepaint();
    return;
  }
  GraphicsPreview();
  // Left before a page was shown: nothing to clear, and no need to ask the
  // terminal what it can show.
  if (LastPreview().pagesShown > 0) ClearTerminalPicture();
  ForceFullRepaint();
}
