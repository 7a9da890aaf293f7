// The preview in text: form cells with bold, underline and italic as the
// screen shows them, the legend, paging, F1 and F2, two line rows on one
// screen line, and the choice between text and picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/program_state.h"
#include "commands/preview.h"
#include "commands/text_preview.h"
#include "console/console.h"
#include "console/keycode.h"
#include "console/memory_backend.h"
#include "editor/main_loop.h"
#include "model/form.h"
#include "model/settings.h"
#include "support.h"

namespace {

// The characters of screen row `row`, columns 1..`width`.
std::string Chars(int row, int width = kScreenCols) { return ReadScreenText(row, 1, width); }

// The effects of screen row `row` as one digit a cell (kEffect* bits).
std::string Effects(int row, int width) {
  std::string s;
  for (int c = 1; c <= width; ++c)
    s += static_cast<char>('0' + Screen().effects[(row - 1) * kScreenCols + c - 1]);
  return s;
}

// Puts code page 437 bytes into form row `row` from column 1.
void Row(int row, const std::string& cells) { PutGridText(form.FormGrid, row, 1, cells); }

class TextPreviewTest : public ::testing::Test {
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
  // Runs the text preview over the script; true when it left by itself,
  // false when it still waits for a key (its page is on the screen).
  bool Run() {
    try {
      TextPreview();
      return true;
    } catch (const ScriptEnd&) {
      return false;
    }
  }
  // Numbers every form row: "Row N" at column 1.
  void NumberRows() {
    for (int r = 1; r <= form.FormRows; ++r) Row(r, "Row " + std::to_string(r));
  }
};

TEST_F(TextPreviewTest, CellsShowTheirCharactersAndTheEffectsTheMarkersSwitch) {
  form.FormRows = 4;
  // A: plain; 225 Bold 226; 227 "Und er" 228; 229 Ital 230; a control code,
  // a printer-code marker, a line and a field placeholder.
  Row(1, "A\xe1" "Bold\xe2 \xe3" "Und er\xe4 \xe5" "Ital\xe6 \x05\xe0\xc4\xfa");
  // Bold does not thicken a line character; underline goes on into the next
  // row and under its blanks.
  Row(2, "\xe1\xc4x\xe2 \xe3" "a");
  Row(3, "b c\xe4" "d");
  EXPECT_FALSE(Run());
  // The page: the legend on the first line, the rows from the second.
  EXPECT_EQ(Chars(2, 28), "A Bold   Und er   Ital  \xfa \xc4\xfa");
  EXPECT_EQ(Effects(2, 28), "0011110002222220004444000000");
  EXPECT_EQ(Chars(3, 7), " \xc4x   a");
  EXPECT_EQ(Effects(3, 7), "0010002");
  EXPECT_EQ(Chars(4, 6), "b c d ");
  EXPECT_EQ(Effects(4, 6), "222000");
  // Form cells in light grey on black, whatever effects they carry.
  for (int c = 1; c <= 28; ++c) EXPECT_EQ(Screen().At(2, c) >> 8, kTextPaperColour) << c;
}

TEST_F(TextPreviewTest, TheLegendAndTheLastLine) {
  NumberRows();
  EXPECT_FALSE(Run());
  const std::string legend(kPreviewKeyLine);
  EXPECT_EQ(ReadScreenText(1, kPreviewKeyLineColumn, static_cast<int>(legend.size())), legend);
  for (int c = 1; c <= kScreenCols; ++c) {
    const bool inLegend =
        c >= kPreviewKeyLineColumn && c < kPreviewKeyLineColumn + static_cast<int>(legend.size());
    EXPECT_EQ(Screen().At(1, c) >> 8, inLegend ? kTextLegendColour : kTextBarColour) << c;
    EXPECT_EQ(Screen().At(25, c) >> 8, kTextBarColour) << c;
  }
  EXPECT_EQ(Chars(25, 60), " Rows 1-23 of 60   <F3> = Printed page   <F10> = Save as PNG");
  EXPECT_EQ(Chars(2, 6), "Row 1 ");
  EXPECT_EQ(Chars(24, 6), "Row 23");
  EXPECT_FALSE(mb.LastPresented().cursorVisible);  // while the page was shown
}

TEST_F(TextPreviewTest, PagingForwardBackAndOut) {
  NumberRows();
  struct Case {
    const char* name;
    std::vector<int> keys;
    bool left;          // the preview ended by itself
    int pagesShown;
    const char* firstRow;  // on the page shown last
  } cases[] = {
      {"any key: the next page", {' '}, false, 2, "Row 24"},
      {"PgDn twice: the last page", {key::PgDn, key::PgDn}, false, 3, "Row 47"},
      {"a key on the last page leaves", {' ', ' ', 'x'}, true, 3, "Row 47"},
      {"PgDn on the last page leaves", {' ', ' ', key::PgDn}, true, 3, "Row 47"},
      {"PgUp goes back", {' ', ' ', key::PgUp}, false, 4, "Row 24"},
      {"PgUp on the first page stays", {key::PgUp}, false, 2, "Row 1 "},
      {"Esc leaves at once", {key::Esc}, true, 1, "Row 1 "},
      {"a right click leaves at once", {key::MouseRight}, true, 1, "Row 1 "},
      {"a left click goes on", {key::MouseLeft}, false, 2, "Row 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBackend local;
    ScopedBackend useLocal(&local);
    ResetConsole();
    MouseReset();
    for (int k : c.keys) local.Key(k);
    bool left = true;
    try {
      TextPreview();
    } catch (const ScriptEnd&) {
      left = false;
    }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(LastPreview().pagesShown, c.pagesShown);
    if (!left) {
      EXPECT_EQ(Chars(2, 6), c.firstRow);
    }
  }
  // The last page shows the rows that are left, and blank lines below them.
  SetUp();
  NumberRows();
  mb.Key(' ').Key(' ');
  EXPECT_FALSE(Run());
  EXPECT_EQ(Chars(15, 6), "Row 60");
  EXPECT_EQ(Chars(16, 6), "      ");
  EXPECT_EQ(Chars(25, 17), " Rows 47-60 of 60");
}

TEST_F(TextPreviewTest, CompressAndExpandKeepTheirLimits) {
  struct Case {
    const char* name;
    int formRows;
    std::vector<int> keys;
    int pageSize, colPitch, rowPitch;
  } cases[] = {
      {"F1", 125, {key::F1}, 41 + 13 + 8, 5, 6},
      {"F1 three times", 125, {key::F1, key::F1, key::F1}, 125, 4, 4},
      {"F2 keeps the start size", 125, {key::F2}, 41, 9, 10},
      {"F2 twice: the pitches stop at 10", 125, {key::F2, key::F2}, 41, 10, 10},
      {"F1 then F2", 125, {key::F1, key::F2}, 62 - 12 + 8, 7, 8},
      {"a small form: never more rows than it has", 30, {key::F1}, 30, 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewSettings s = PreviewSettingsFor(7, c.formRows);
    for (int k : c.keys) ApplyCompressKey(s, k, c.formRows);
    EXPECT_EQ(s.pageSize, c.pageSize);
    EXPECT_EQ(s.colPitch, c.colPitch);
    EXPECT_EQ(s.rowPitch, c.rowPitch);
    EXPECT_EQ(TextCompressed(s), c.rowPitch < 8);
  }
}

TEST_F(TextPreviewTest, CompressedLineRowsShareAScreenLine) {
  form.FormRows = 125;
  Row(1, "\xda\xc4\xc4\xbf");  // a box: top
  Row(2, "\xb3  \xb3");        // sides
  Row(3, "\xc0\xc4\xc4\xd9");  // bottom
  Row(5, "Text");
  Row(6, "\xdb\xb1");
  Row(7, "\xdb\xb1");
  Row(8, "\xe3\xc4");  // lines, but the underline it switches on runs under its blank
  Row(9, "\xc4");
  mb.Key(key::F1);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Chars(2, 5), "\xda\xc4\xc4\xbf ");  // rows 1 and 2: the corners carry the sides
  EXPECT_EQ(Chars(3, 5), "\xc0\xc4\xc4\xd9 ");  // rows 3 and 4 (blank)
  EXPECT_EQ(Chars(4, 5), "Text ");              // text keeps a line of its own
  EXPECT_EQ(Chars(5, 3), "\xdb\xb1 ");          // rows 6 and 7
  EXPECT_EQ(Chars(6, 3), " \xc4 ");             // row 8 alone: it carries effects
  EXPECT_EQ(Effects(6, 3), "002");
  // 23 lines: 8 rows on 5 lines, then row 9 alone (the underline runs on)
  // and so on; the page holds the 62 rows F1 allows at most.
  const PreviewState& st = LastPreview();
  EXPECT_GT(st.textRows, 23);
  EXPECT_LE(st.textRows, 62);

  // F2 brings the rows back to one a line.
  SetUp();
  form.FormRows = 125;
  Row(1, "\xda\xc4\xc4\xbf");
  Row(2, "\xb3  \xb3");
  mb.Key(key::F1).Key(key::F2);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Chars(2, 4), "\xda\xc4\xc4\xbf");
  EXPECT_EQ(Chars(3, 4), "\xb3  \xb3");
  EXPECT_EQ(LastPreview().textRows, 23);
}

TEST_F(TextPreviewTest, PackedGlyphs) {
  struct Case {
    uint8_t top, bottom, shown;
  } cases[] = {
      {' ', ' ', ' '},    {196, ' ', 196},   {' ', 196, 196},   {196, 196, 205},
      {179, 179, 179},    {218, 179, 218},   {179, 192, 192},   {179, 197, 197},
      {196, 218, 218},    {219, ' ', 223},   {' ', 219, 220},   {219, 223, 219},
      {176, 176, 176},    {178, 196, 178},   {186, 186, 186},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + " over " + std::to_string(c.bottom));
    EXPECT_EQ(PackedGlyph(c.top, c.bottom), c.shown);
  }
}

TEST_F(TextPreviewTest, PgUpFindsThePreviousPageWhenRowsArePacked) {
  form.FormRows = 125;  // blank rows pack two to a line
  Row(30, "Text");
  PreviewSettings s = PreviewSettingsFor(7, form.FormRows);
  ApplyCompressKey(s, key::F1, form.FormRows);
  const TextPage first = LayoutTextPage(1, s.pageSize, 23, true);
  const TextPage second = LayoutTextPage(1 + first.rows, s.pageSize, 23, true);
  EXPECT_EQ(PreviousTextPageStart(second.first, s.pageSize, 23, true), 1);
  EXPECT_EQ(PreviousTextPageStart(1, s.pageSize, 23, true), 1);
}

TEST_F(TextPreviewTest, WideFormsMoveSideways) {
  form.FormCols = 200;
  form.FormGrid[1][100] = 'Z';
  mb.Key(key::Right);
  EXPECT_FALSE(Run());
  EXPECT_EQ(ReadScreenText(2, 60, 1), "Z");
  EXPECT_NE(Chars(25).find("columns 41-120"), std::string::npos);
  SetUp();
  form.FormCols = 200;
  mb.Key(key::Right).Key(key::Right).Key(key::Right).Key(key::Right).Key(key::Left);
  EXPECT_FALSE(Run());
  EXPECT_EQ(LastPreview().leftCol, 81);  // the widest is 121: 200 - 80 + 1
  EXPECT_EQ(LastPreview().pagesShown, 1);  // moving sideways stays on the page
}

TEST_F(TextPreviewTest, F10WritesThePagesPictureAndF3ComesBack) {
  test::ScratchDir dir("text_preview");
  const std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  form.FormFileName = "ORDER.CKF";
  NumberRows();
  mb.Key(' ').Key(key::F10);
  const bool left = Run();
  const bool written = std::filesystem::exists(dir.path / "ORDER-preview.png");
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_FALSE(left);
  EXPECT_TRUE(written);
  EXPECT_NE(Chars(25).find("Picture written to"), std::string::npos);
  EXPECT_EQ(LastPreview().first, 24);  // the picture is of the page shown
  EXPECT_EQ(Chars(2, 6), "Row 24");

  // F3 shows the printed page (nothing to see on the in-memory console) and
  // F3 again the text page.
  SetUp();
  NumberRows();
  mb.Key(key::F3).Key(key::F3);
  EXPECT_FALSE(Run());
  EXPECT_EQ(LastPreview().printedShown, 1);
  EXPECT_EQ(Chars(2, 6), "Row 1 ");
  EXPECT_EQ(ReadScreenText(1, kPreviewKeyLineColumn, 5), " <F1>");
}

TEST(PreviewKindTest, TheTerminalChoosesUnlessOverridden) {
  struct Case {
    GraphicsMode mode;
    const char *environment, *setting;
    PreviewKind kind;
  } cases[] = {
      {GraphicsMode::Symbols, "", "", PreviewKind::Text},
      {GraphicsMode::Sixel, "", "", PreviewKind::Graphics},
      {GraphicsMode::Kitty, "", "", PreviewKind::Graphics},
      {GraphicsMode::None, "", "", PreviewKind::Graphics},
      {GraphicsMode::Sixel, "text", "", PreviewKind::Text},
      {GraphicsMode::Symbols, "graphics", "", PreviewKind::Graphics},
      {GraphicsMode::Kitty, "", "text", PreviewKind::Text},
      {GraphicsMode::Symbols, "", "graphics", PreviewKind::Graphics},
      {GraphicsMode::Symbols, "graphics", "text", PreviewKind::Graphics},  // the environment first
      {GraphicsMode::Sixel, "bogus", "auto", PreviewKind::Graphics},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.environment) + "/" + c.setting);
    EXPECT_EQ(ChoosePreviewKind(c.mode, c.environment, c.setting), c.kind);
  }
}

TEST(PreviewKindTest, DensestSymbolsByTerminal) {
  struct Case {
    const char* term;
    bool utf8;
    int vte;
    const char* program;
    bool octants;
    PictureSymbols symbols;
  } cases[] = {
      {"xterm-256color", true, 0, "", true, PictureSymbols::Braille},
      {"xterm-256color", false, 0, "", true, PictureSymbols::Ascii},
      {"linux", true, 0, "", true, PictureSymbols::HalfBlocks},
      {"xterm-256color", true, 7000, "", true, PictureSymbols::Sextants},  // VTE 0.70
      {"xterm-256color", true, 7800, "", true, PictureSymbols::Octants},
      {"xterm-256color", true, 7800, "", false, PictureSymbols::Sextants},  // library without octants
      {"foot", true, 0, "", true, PictureSymbols::Octants},
      {"xterm-256color", true, 0, "WezTerm", false, PictureSymbols::Sextants},
      {"tmux-256color", true, 0, "", true, PictureSymbols::Braille},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.vte));
    EXPECT_EQ(DensestSymbolsFor(c.term, c.utf8, c.vte, c.program, c.octants), c.symbols);
  }
}

// The environment variable and the settings file reach the choice; Alt-P
// with the text setting shows the text page and Esc puts the editor back.
TEST_F(TextPreviewTest, TheSettingAndTheVariableChooseFromTheEditor) {
  test::ScratchDir scratch("text_preview_setting");
  const std::string savedSettingsDir = SettingsDir;
  SettingsDir = scratch.path.string();
  unsetenv("COBALT_PREVIEW");
  EXPECT_EQ(ChosenPreviewKind(), PreviewKind::Graphics);  // no terminal: the picture
  test::WriteFile(scratch.path / "CB-Screen.cfg", "# how Alt-P shows the form\npreview = x\nPREVIEW= Text \n");
  EXPECT_EQ(ChosenPreviewKind(), PreviewKind::Text);
  setenv("COBALT_PREVIEW", "graphics", 1);
  EXPECT_EQ(ChosenPreviewKind(), PreviewKind::Graphics);
  unsetenv("COBALT_PREVIEW");

  std::vector<char*> argv = {const_cast<char*>("cobalt-k"), nullptr};
  StartUp(1, argv.data());
  PutGridText(form.FormGrid, 1, 1, "Hello");
  mb.Key(key::AltR);  // a pass that only draws the screen
  mb.Key(key::AltP).Key(key::Esc);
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
  EXPECT_TRUE(LastPreview().asText);
  EXPECT_EQ(LastPreview().pagesShown, 1);
  for (int r = 1; r <= before.rows; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(Screen().At(r, c), before.At(r, c)) << r << "," << c;
}

}  // namespace
