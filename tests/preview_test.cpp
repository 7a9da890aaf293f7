// The graphics preview: the picture of form rows with their effects, the
// paging keys on the in-memory console, the PNG file, and the printed page
// that F3 shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/keycode.h"
#include "console/memory_backend.h"
#include "editor/editor_commands.h"
#include "editor/main_loop.h"
#include "model/form.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "support.h"
#include "commands/preview.h"
#include "print/pdf_page.h"

namespace {

// Bitmap row `i` of `code`.
uint8_t Bits(int code, int i) { return RomFont8All()[code * 8 + i]; }

// True when every set pixel of glyph `code` placed at (x, y) has `colour`.
bool GlyphAt(const PreviewPicture& p, int code, int x, int y, int colour) {
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      if ((Bits(code, i) & (0x80 >> j)) && p.At(x + j, y + i) != colour) return false;
  return true;
}

// True when the rectangle holds nothing but `colour`.
bool Plain(const PreviewPicture& p, int x, int y, int w, int h, int colour) {
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx)
      if (p.At(xx, yy) != colour) return false;
  return true;
}

// The pixel column left of column `col` (1-based) at column pitch `pitch`.
int ColX(int col, int pitch = 7) { return 1 + (col - 1) * pitch; }

class PreviewTest : public ::testing::Test {
 protected:
  MemoryBackend mb;
  ScopedBackend use{&mb};
  void SetUp() override {
    ResetConsole();
    MouseReset();
    ResetForm();
    form.FormRows = 60;
    form.FormCols = 80;
    form.FormFileName.clear();
  }
  // A state drawing on a fresh page with the first form row at y = 18.
  PreviewState Page(int adapter = 7) {
    PreviewState st = NewPreviewState(adapter);
    StartPreviewPage(st);
    st.y = 18;
    st.x = 1;
    return st;
  }
  // Lets `polls` non-blocking reads see nothing (each idle mouse report
  // takes two of them), so that the next scripted key reaches the wait.
  void PassPolls(int polls) {
    for (int i = 0; i < polls / 2; ++i) mb.MouseMove(10, 10);
  }
  // Runs the preview over the script; true when it left by itself.
  bool Run() {
    try {
      GraphicsPreview();
      return true;
    } catch (const ScriptEnd&) {
      return false;
    }
  }
};

TEST_F(PreviewTest, SettingsFollowTheDisplayTypeAndTheFormSize) {
  struct Case {
    int adapter, formRows, pageSize, drawColour, backColour, height;
    bool shadow;
  } cases[] = {
      {3, 60, 23, 0, 7, 200, false}, {7, 60, 41, 15, 8, 350, true},
      {8, 60, 39, 15, 8, 350, true}, {7, 30, 30, 15, 8, 350, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapter);
    PreviewSettings s = PreviewSettingsFor(c.adapter, c.formRows);
    EXPECT_EQ(s.pageSize, c.pageSize);
    EXPECT_EQ(s.startPageSize, c.pageSize);
    EXPECT_EQ(s.drawColour, c.drawColour);
    EXPECT_EQ(s.backColour, c.backColour);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.textShadow, c.shadow);
    EXPECT_EQ(s.colPitch, 7);
    EXPECT_EQ(s.rowPitch, 8);
  }
}

TEST_F(PreviewTest, PageStartClearsToTheBackgroundAndPrintsTheKeyLine) {
  PreviewState st = NewPreviewState(7);
  st.bold = st.underline = st.italic = true;
  StartPreviewPage(st);
  EXPECT_FALSE(st.bold || st.underline || st.italic);
  EXPECT_TRUE(Plain(st.picture, 0, 14, 640, 336, 8));
  EXPECT_TRUE(Plain(st.picture, 0, 0, 112, 14, 8));
  std::string line = " <F1> = Compress    <F2> = Expand    <PgUp>    <Esc> ";
  for (size_t n = 0; n < line.size(); ++n)
    EXPECT_TRUE(GlyphAt(st.picture, static_cast<uint8_t>(line[n]), 112 + 8 * static_cast<int>(n), 3, 15))
        << n;
  EXPECT_EQ(st.picture.At(112, 0), 0);  // the key line's cells are black

  PreviewState cga = NewPreviewState(3);
  StartPreviewPage(cga);
  EXPECT_EQ(cga.picture.height, 200);
  EXPECT_TRUE(Plain(cga.picture, 0, 8, 640, 192, 7));
  EXPECT_TRUE(GlyphAt(cga.picture, '<', 120, 0, 7));
}

TEST_F(PreviewTest, TextHasAShadowAndLineCharactersHaveNone) {
  PutGridText(form.FormGrid, 1, 1, "A");
  form.FormGrid[1][3] = 196;
  PreviewState st = Page();
  DrawPreviewRow(st, 1);
  const PreviewPicture& p = st.picture;
  EXPECT_TRUE(GlyphAt(p, 'A', ColX(1), 18, 15));
  // The shadow lies two pixels right and down: the bottom row's shadow is
  // below the glyph, where nothing else is drawn.
  int bottom = 7;
  while (Bits('A', bottom) == 0) --bottom;
  for (int j = 0; j < 8; ++j)
    if (Bits('A', bottom) & (0x80 >> j)) {
      EXPECT_EQ(p.At(ColX(1) + j + 2, 18 + bottom + 2), 0) << j;
    }
  EXPECT_TRUE(GlyphAt(p, 196, ColX(3), 18, 15));
  int lineRow = 7;
  while (Bits(196, lineRow) == 0) --lineRow;
  EXPECT_TRUE(Plain(p, ColX(3), 18 + lineRow + 1, 10, 3, 8));  // under the line: no shadow

  // Without the shadow setting (two-colour display) text has none either.
  PreviewState cga = Page(3);
  DrawPreviewRow(cga, 1);
  EXPECT_TRUE(GlyphAt(cga.picture, 'A', ColX(1), 18, 0));
  EXPECT_TRUE(Plain(cga.picture, ColX(1), 18 + 8, 10, 2, 7));
}

TEST_F(PreviewTest, BoldThickensTextButNotLineCharacters) {
  form.FormGrid[1][1] = 225;
  PutGridText(form.FormGrid, 1, 2, "I");
  form.FormGrid[1][4] = 196;
  form.FormGrid[1][6] = 226;
  PutGridText(form.FormGrid, 1, 7, "I");
  PreviewState st = Page();
  DrawPreviewRow(st, 1);
  const PreviewPicture& p = st.picture;
  // Bold 'I' at column 2: each row's pixels again one to the right.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      if (Bits('I', i) & (0x80 >> j)) {
        EXPECT_EQ(p.At(ColX(2) + j + 1, 18 + i), 15);
      }
  // The line is not thickened: nothing right of its eight pixels.
  int lineRow = -1;
  for (int i = 0; i < 8; ++i)
    if (Bits(196, i) == 0xFF) lineRow = i;
  ASSERT_GE(lineRow, 0);
  EXPECT_EQ(p.At(ColX(4) + 8, 18 + lineRow), 8);
  // After 226 'I' is plain again: its rightmost pixel has nothing beside it.
  EXPECT_TRUE(GlyphAt(p, 'I', ColX(7), 18, 15));
  int right = 0;
  for (int j = 0; j < 8; ++j)
    if (Bits('I', 0) & (0x80 >> j)) right = j;
  EXPECT_NE(p.At(ColX(7) + right + 1, 18), 15);
}

TEST_F(PreviewTest, UnderlineRunsUnderTextAndBlanksUntilItIsSwitchedOff) {
  PutGridText(form.FormGrid, 1, 1, "A");
  form.FormGrid[1][2] = 227;
  PutGridText(form.FormGrid, 1, 3, "B C");
  form.FormGrid[1][6] = 228;
  PutGridText(form.FormGrid, 1, 7, "D");
  PreviewState st = Page();
  DrawPreviewRow(st, 1);
  const PreviewPicture& p = st.picture;
  auto underlined = [&](int col) {
    for (int j = 0; j < 8; ++j)
      if (p.At(ColX(col) + j, 18 + 8) != 15) return false;
    return true;
  };
  EXPECT_FALSE(underlined(1));
  EXPECT_FALSE(underlined(2));  // the switch itself
  EXPECT_TRUE(underlined(3));
  EXPECT_TRUE(underlined(4));   // a blank in the stretch
  EXPECT_TRUE(underlined(5));
  EXPECT_FALSE(underlined(7));
}

TEST_F(PreviewTest, ItalicSlantsEachRowOnePixelLeft) {
  form.FormGrid[1][2] = 229;
  PutGridText(form.FormGrid, 1, 3, "H");
  form.FormGrid[1][4] = 230;
  PutGridText(form.FormGrid, 1, 5, "H");
  PreviewState st = Page();
  DrawPreviewRow(st, 1);
  const PreviewPicture& p = st.picture;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      if (Bits('H', i) & (0x80 >> j)) {
        EXPECT_EQ(p.At(ColX(3) + j - i, 18 + i), 15) << i;
      }
  EXPECT_TRUE(GlyphAt(p, 'H', ColX(5), 18, 15));
}

TEST_F(PreviewTest, ControlCodesShowAsDotsAndMarkersLeaveGaps) {
  struct Case {
    int code;
    int shows;  // the glyph drawn, or -1 for none
  } cases[] = {{0, 250}, {5, 250}, {29, 250}, {250, 250}, {1, 1},    {31, 31},
               {224, -1}, {231, -1}, {243, -1}, {244, 244}, {176, 176}, {223, 223}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ResetForm();
    form.FormGrid[1][1] = static_cast<uint8_t>(c.code);
    PreviewState st = Page();
    DrawPreviewRow(st, 1);
    if (c.shows < 0)
      EXPECT_TRUE(Plain(st.picture, 0, 14, 640, 336, 8));
    else
      EXPECT_TRUE(GlyphAt(st.picture, c.shows, ColX(1), 18, 15));
  }
}

TEST_F(PreviewTest, ColumnsBeyondTheWidthAreCutOff) {
  form.FormCols = 200;
  for (int c = 1; c <= 200; ++c) form.FormGrid[1][c] = 219;
  PreviewState st = Page();
  st.italic = true;
  DrawPreviewRow(st, 1);
  EXPECT_EQ(st.picture.At(639, 18), 15);
  EXPECT_EQ(st.x, ColX(201));
}

TEST_F(PreviewTest, StepBackAppliesTheKeyWithinTheLimits) {
  form.FormRows = 125;
  struct Case {
    const char* name;
    std::vector<int> keys;
    int colPitch, rowPitch, pageSize;
  } cases[] = {
      {"F1", {key::F1}, 5, 6, 41 + 13 + 8},
      {"F1 twice", {key::F1, key::F1}, 4, 4, 62 + 20 + 8},  // 7 - 4 and 8 - 4 kept at 4
      {"F1 thrice", {key::F1, key::F1, key::F1}, 4, 4, 125},
      {"F2", {key::F2}, 9, 10, 41},
      {"F1 F2", {key::F1, key::F2}, 7, 8, 62 - 12 + 8},
      {"PgUp", {key::PgUp}, 7, 8, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewState st = NewPreviewState(7);
    for (int k : c.keys) {
      st.first = 1;
      st.row = 30;
      EXPECT_TRUE(StepBackPreview(st, k));
      EXPECT_EQ(st.first, 1);
      EXPECT_EQ(st.row, 1);
      EXPECT_EQ(st.y, 8);
    }
    EXPECT_EQ(st.set.colPitch, c.colPitch);
    EXPECT_EQ(st.set.rowPitch, c.rowPitch);
    EXPECT_EQ(st.set.pageSize, c.pageSize);
  }
  PreviewState st = NewPreviewState(7);
  EXPECT_FALSE(StepBackPreview(st, key::Esc));
  EXPECT_FALSE(StepBackPreview(st, key::MouseRight));
}

TEST_F(PreviewTest, PgUpGoesBackOnePage) {
  form.FormRows = 125;
  PreviewState st = NewPreviewState(7);
  // Waiting on the second page (first 42, row 84): back to the first.
  st.first = 42;
  st.row = 84;
  StepBackPreview(st, key::PgUp);
  EXPECT_EQ(st.first, 1);
  EXPECT_EQ(st.row, 1);
  // On the third page (first 83): back to the second, drawn from its start.
  st.first = 83;
  st.row = 125;
  StepBackPreview(st, key::PgUp);
  EXPECT_EQ(st.first, 42);
  EXPECT_EQ(st.row, 42);
}

TEST_F(PreviewTest, AFormThatFitsOnePageEndsOnAnyOtherKey) {
  form.FormRows = 30;
  PutGridText(form.FormGrid, 30, 1, "Z");
  PassPolls(30);
  mb.Key('x');
  EXPECT_TRUE(Run());
  EXPECT_TRUE(mb.ScriptDone());
  const PreviewState& st = LastPreview();
  EXPECT_EQ(st.pagesShown, 1);
  EXPECT_TRUE(GlyphAt(st.picture, 'Z', 1, 10 + 30 * 8, 15));
}

TEST_F(PreviewTest, F1AfterTheLastRowRedrawsCompressed) {
  form.FormRows = 30;
  PutGridText(form.FormGrid, 2, 2, "Z");
  PassPolls(30);
  mb.Key(key::F1);
  PassPolls(30);
  mb.Key(key::Esc);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(mb.ScriptDone());
  const PreviewState& st = LastPreview();
  EXPECT_EQ(st.pagesShown, 2);
  EXPECT_EQ(st.set.colPitch, 5);
  EXPECT_EQ(st.set.rowPitch, 6);
  // Restarted at row 1 from y = 8: row 2 at 8 + 2 x 6, column 2 at 1 + 5.
  EXPECT_TRUE(GlyphAt(st.picture, 'Z', 6, 20, 15));
}

TEST_F(PreviewTest, AFullPageWaitsAndAnyKeyShowsTheNext) {
  form.FormRows = 125;
  PutGridText(form.FormGrid, 42, 1, "P");
  PutGridText(form.FormGrid, 43, 1, "Q");
  PassPolls(43);  // rows 1..42 drawn, the poll of row 43 before the wait
  mb.Key(' ');
  PassPolls(41);  // rows 44..84
  mb.Key(key::Esc);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(mb.ScriptDone());
  const PreviewState& st = LastPreview();
  EXPECT_EQ(st.pagesShown, 2);
  EXPECT_EQ(st.first, 42 - 41);  // Esc steps back before it leaves
  // The second page starts with row 43 at the top, without row 42.
  EXPECT_TRUE(GlyphAt(st.picture, 'Q', 1, 18, 15));
  EXPECT_TRUE(Plain(st.picture, 0, 14, 640, 4, 8));
}

TEST_F(PreviewTest, TheLastPageShowsTheLastRowsOfThePageSize) {
  // 60 rows: the second page is kept within the limits and shows rows 20..60.
  PutGridText(form.FormGrid, 20, 1, "Q");
  PutGridText(form.FormGrid, 60, 1, "E");
  PassPolls(43);
  mb.Key(' ');
  PassPolls(40);  // rows 21..60
  mb.Key(key::Esc);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(mb.ScriptDone());
  const PreviewState& st = LastPreview();
  EXPECT_EQ(st.pagesShown, 2);
  EXPECT_EQ(st.first, 20);
  EXPECT_TRUE(GlyphAt(st.picture, 'Q', 1, 18, 15));
  EXPECT_TRUE(GlyphAt(st.picture, 'E', 1, 18 + 40 * 8, 15));
}

TEST_F(PreviewTest, LeavingKeysAtAWaitAndWhileDrawing) {
  struct Case {
    const char* name;
    int polls;     // polls before the key arrives
    bool click;    // a right click instead of Esc
    int pagesShown;
  } cases[] = {
      {"Esc while drawing", 4, false, 0},
      {"right click while drawing", 4, true, 0},
      {"Esc at the full page", 43, false, 1},
      {"right click at the full page", 43, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBackend local;
    ScopedBackend useLocal(&local);
    ResetConsole();
    MouseReset();
    for (int i = 0; i < c.polls / 2; ++i) local.MouseMove(10, 10);
    if (c.click)
      local.MouseDown(5, 5, kButtonRight);
    else
      local.Key(key::Esc);
    GraphicsPreview();
    EXPECT_EQ(LastPreview().pagesShown, c.pagesShown);
  }
}

TEST_F(PreviewTest, PgDnWhileDrawingMovesOnAPage) {
  form.FormRows = 125;
  PutGridText(form.FormGrid, 41, 1, "T");
  PutGridText(form.FormGrid, 42, 1, "R");
  mb.Key(key::PgDn);  // read at the poll of row 2
  PassPolls(43);      // rows 42..84
  mb.Key(key::Esc);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(mb.ScriptDone());
  const PreviewState& st = LastPreview();
  EXPECT_EQ(st.first, 42 - 41);
  EXPECT_EQ(st.pagesShown, 1);
  // Row 2 - 1 + 41 = 42 comes first, one pitch below the top margin; the
  // rows drawn before the key are gone.
  EXPECT_TRUE(GlyphAt(st.picture, 'R', 1, 18, 15));
  EXPECT_FALSE(GlyphAt(st.picture, 'T', 1, 18 - 8, 15));
}

TEST_F(PreviewTest, PgUpOnTheSecondPageShowsTheFirstAgain) {
  PutGridText(form.FormGrid, 1, 1, "S");
  PassPolls(43);
  mb.Key(' ');
  PassPolls(40);
  mb.Key(key::PgUp);
  PassPolls(43);
  mb.Key(key::Esc);
  EXPECT_TRUE(Run());
  EXPECT_TRUE(mb.ScriptDone());
  const PreviewState& st = LastPreview();
  EXPECT_EQ(st.pagesShown, 3);
  EXPECT_TRUE(GlyphAt(st.picture, 'S', 1, 16, 15));  // y = 8 + pitch after the step back
}

// The first 33 bytes of a PNG file: signature and IHDR.
struct PngHeader {
  bool signature = false;
  unsigned width = 0, height = 0;
  int depth = 0, colourType = 0;
};

PngHeader ReadPngHeader(const std::string& bytes) {
  PngHeader h;
  if (bytes.size() < 33) return h;
  h.signature = bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && bytes.compare(12, 4, "IHDR") == 0;
  auto u32 = [&](size_t at) {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  h.width = u32(16);
  h.height = u32(20);
  h.depth = static_cast<unsigned char>(bytes[24]);
  h.colourType = static_cast<unsigned char>(bytes[25]);
  return h;
}

TEST_F(PreviewTest, F10WritesThePictureAsAPngFile) {
  test::ScratchDir dir("preview");
  std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  form.FormRows = 30;
  form.FormFileName = "INVOICE.CKF";
  PassPolls(30);
  mb.Key(key::F10).Key(key::Esc);
  bool ended = Run();
  std::string bytes = test::ReadFile(dir.path / "INVOICE-preview.png");
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_TRUE(ended);
  EXPECT_EQ(LastPreview().pagesShown, 1);
  PngHeader h = ReadPngHeader(bytes);
  EXPECT_TRUE(h.signature);
  EXPECT_EQ(h.width, 640u);
  EXPECT_EQ(h.height, 350u);
  EXPECT_EQ(h.depth, 8);
  EXPECT_EQ(h.colourType, 3);  // palette
  EXPECT_FALSE(std::filesystem::exists(dir.path / "INVOICE-preview.png.tmp"));
}

TEST_F(PreviewTest, PngNamesAndFailures) {
  struct Case {
    const char* formName;
    const char* png;
  } cases[] = {{"INVOICE.CKF", "INVOICE-preview.png"},
               {"", "NONAME-preview.png"},
               {"../x/order.ckf", "order-preview.png"},
               {"plain", "plain-preview.png"}};
  for (const Case& c : cases) {
    form.FormFileName = c.formName;
    EXPECT_EQ(PreviewPngName(), c.png);
  }
  test::ScratchDir dir("preview_png");
  PreviewState cga = NewPreviewState(3);
  std::string path = (dir.path / "cga.png").string();
  ASSERT_TRUE(WritePreviewPng(cga.picture, path));
  PngHeader h = ReadPngHeader(test::ReadFile(path));
  EXPECT_EQ(h.width, 640u);
  EXPECT_EQ(h.height, 200u);
  EXPECT_FALSE(WritePreviewPng(cga.picture, (dir.path / "missing" / "x.png").string()));
  PreviewPicture broken;
  EXPECT_FALSE(WritePreviewPng(broken, (dir.path / "broken.png").string()));
}

TEST_F(PreviewTest, TheTextCursorAndPointerComeBack) {
  MouseShow();
  ShowCursor(true);
  form.FormRows = 30;
  PassPolls(30);
  mb.Key(key::Esc);
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Screen().cursorVisible);
  EXPECT_TRUE(Screen().pointerVisible);
}

TEST_F(PreviewTest, AltPFromTheEditorPutsTheScreenBack) {
  test::ScratchDir scratch("preview_editor");  // no settings files in it
  std::string savedSettingsDir = SettingsDir;
  SettingsDir = scratch.path.string();
  std::vector<char*> argv = {const_cast<char*>("cobalt-k"), nullptr};
  StartUp(1, argv.data());
  PutGridText(form.FormGrid, 1, 1, "Hello");
  mb.Key(key::AltR);  // repeats nothing: a pass that only draws the screen
  mb.Key(key::AltP);
  PassPolls(43);  // the 60-row form fills a page at row 43
  mb.Key(key::Esc);
  bool finished = true;
  ScreenModel before;
  try {
    EditorPass();
    before = Screen();
    EditorPass();
  } catch (const ScriptEnd&) {
    finished = false;
  }
  SettingsDir = savedSettingsDir;
  EXPECT_TRUE(finished);
  EXPECT_EQ(LastPreview().pagesShown, 1);
  EXPECT_TRUE(GlyphAt(LastPreview().picture, 'H', 1, 18, 15));
  // The bracket puts back every cell, character and colour.
  for (int r = 1; r <= before.rows; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(Screen().At(r, c), before.At(r, c)) << r << "," << c;
  EXPECT_EQ(Screen().pointerVisible, before.pointerVisible);
}

}  // namespace

namespace {

// The text of a printed page's text runs, one run a line.
std::string PageText(const PageDrawing& page) {
  std::string text;
  for (const PageOp& op : page.ops)
    if (const auto* t = std::get_if<TextOp>(&op)) {
      for (char32_t c : t->text) text += c < 128 ? static_cast<char>(c) : '?';
      text += '\n';
    }
  return text;
}

// F3 at a finished page shows the printed page (the laser kind's page of the
// form) and F3 again the screen picture, which then takes its keys as
// before; Esc on the printed page leaves the preview; a blank form has no
// printed page to show.
TEST_F(PreviewTest, F3SwitchesBetweenTheScreenAndThePrintedPage) {
  form.FormRows = 30;
  PutGridText(form.FormGrid, 1, 1, "Printed text");
  PassPolls(30);
  mb.Key(key::F3).Key(key::PgDn).Key('x').Key(key::F3).Key(key::F3).Key(key::Esc);
  EXPECT_TRUE(Run());
  const PreviewState& st = LastPreview();
  EXPECT_EQ(st.printedShown, 2);  // PgDn past the only sheet and 'x' change nothing
  EXPECT_FALSE(st.showingPrinted);
  EXPECT_EQ(st.pagesShown, 1);
  ASSERT_EQ(st.printedPages.size(), 1u);
  EXPECT_NE(PageText(st.printedPages[0]).find("Printed text"), std::string::npos);

  // Back on the screen picture F1 compresses as usual.
  SetUp();
  form.FormRows = 30;
  PutGridText(form.FormGrid, 1, 1, "x");
  PassPolls(30);
  mb.Key(key::F3).Key(key::F3).Key(key::F1);
  PassPolls(60);
  mb.Key(key::Esc);
  EXPECT_TRUE(Run());
  EXPECT_EQ(LastPreview().set.colPitch, 5);
  EXPECT_EQ(LastPreview().printedShown, 1);

  SetUp();
  form.FormRows = 30;
  PassPolls(30);
  const long bells = mb.bells;
  mb.Key(key::F3).Key(key::Esc);
  EXPECT_TRUE(Run());
  EXPECT_EQ(LastPreview().printedShown, 0);
  EXPECT_EQ(LastPreview().printedError, "Nothing to print");
  EXPECT_GT(mb.bells, bells);
}

// Several sheets: PgDn and PgUp turn them within the pages there are, F10
// writes the sheet shown as a PNG file.
TEST_F(PreviewTest, PrintedSheetsTurnAndSave) {
  test::ScratchDir dir("preview_printed");
  std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  form.FormRows = 125;
  form.FormFileName = "LONG.CKF";
  for (int r = 1; r <= 125; r += 4) PutGridText(form.FormGrid, r, 1, "Row " + std::to_string(r));
  PassPolls(60);  // the first screen page is full after 42 rows
  mb.Key(key::F3).Key(key::PgDn).Key(key::F10).Key(key::PgUp).Key(key::PgUp).Key(key::Esc);
  const bool ended = Run();
  const bool saved = std::filesystem::exists(dir.path / "LONG-page-2.png");
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_TRUE(ended);
  const PreviewState& st = LastPreview();
  EXPECT_GE(SheetCount(st.printedPages), 2);
  EXPECT_EQ(st.printedSheet, 0);
  EXPECT_EQ(st.printedShown, 4);  // the second PgUp has no sheet to go to
  EXPECT_TRUE(saved);
  EXPECT_EQ(PrintedPagePngName(0, 1), "LONG-page.png");
}

}  // namespace
