// The PCL page interpreter: where the laser stream's rules, shades, text,
// printer-code font changes and raster images land on the page, the page
// format (paper, landscape, page length), page ejects and copies, and
// streams that are cut short or malformed.
#include "print/pdf_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "laser_job.h"
#include "print/page_layout.h"
#include "print/pcx_print.h"

namespace {

using test::ColumnX;
using test::Esc;
using test::kLetterLeft;
using test::LaserJob;
using test::LaserSetUp;
using test::RowBaseline;

PaperSize Paper(const char* name) {
  PaperSize p;
  EXPECT_TRUE(PclPaperByName(name, p)) << name;
  return p;
}

// The pages of a stream on portrait letter paper that the stream may change.
std::vector<PageDrawing> Letter(const std::string& pcl) {
  return InterpretPcl(pcl, Paper("letter"), false);
}

// The operations of the only page of a stream on letter paper.
std::vector<PageOp> OnePage(const std::string& pcl) {
  std::vector<PageDrawing> pages = Letter(pcl);
  EXPECT_EQ(pages.size(), 1u);
  return pages.empty() ? std::vector<PageOp>{} : pages.front().ops;
}

// An expected rectangle, written as the laser commands give it.
struct Rect {
  double x, y, w, h;
  FillKind fill = FillKind::Black;
  int level = 0;
};

// Compares the rectangles of `ops` (other operations skipped) with `want`.
void ExpectRects(const std::vector<PageOp>& ops, const std::vector<Rect>& want,
                 const std::string& name) {
  std::vector<RectOp> got;
  for (const PageOp& op : ops)
    if (const auto* r = std::get_if<RectOp>(&op)) got.push_back(*r);
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 0.01) << name << " rect " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 0.01) << name << " rect " << i;
    EXPECT_NEAR(got[i].w, want[i].w, 0.01) << name << " rect " << i;
    EXPECT_NEAR(got[i].h, want[i].h, 0.01) << name << " rect " << i;
    EXPECT_EQ(got[i].fill, want[i].fill) << name << " rect " << i;
    EXPECT_EQ(got[i].level, want[i].level) << name << " rect " << i;
  }
}

// The text operations of a list.
std::vector<TextOp> Texts(const std::vector<PageOp>& ops) {
  std::vector<TextOp> texts;
  for (const PageOp& op : ops)
    if (const auto* t = std::get_if<TextOp>(&op)) texts.push_back(*t);
  return texts;
}

// The raster operations of a list.
std::vector<RasterOp> Rasters(const std::vector<PageOp>& ops) {
  std::vector<RasterOp> rasters;
  for (const PageOp& op : ops)
    if (const auto* r = std::get_if<RasterOp>(&op)) rasters.push_back(*r);
  return rasters;
}

class PdfPageTest : public ::testing::Test {};

// Line characters of the first form row, each drawn where its commands say:
// the cell's left edge plus the command's offsets, the baseline plus its
// vertical offsets.
TEST_F(PdfPageTest, RulesLandWhereTheLaserCommandsPutThem) {
  const double x1 = ColumnX(1), x2 = ColumnX(2), x5 = ColumnX(5), y = RowBaseline(1);
  struct Case {
    const char* name;
    std::string line;
    std::vector<Rect> rects;
  } cases[] = {
      {"run of single rules is one rectangle", "\xC4\xC4\xC4", {{x1, y - 16, 90, 3}}},
      {"double rule run", "\xCD\xCD", {{x1, y - 21, 60, 3}, {x1, y - 11, 60, 3}}},
      {"top left corner", "\xDA", {{x1 + 14, y - 16, 16, 3}, {x1 + 14, y - 16, 3, 30}}},
      {"vertical in column 2", " \xB3", {{x2 + 14, y - 36, 3, 50}}},
      {"full blocks in column 5", "    \xDB\xDB", {{x5, y - 36, 60, 50}}},
      {"lower half block", "\xDC", {{x1, y - 11, 30, 25}}},
      // The left side runs on under the bottom line it meets, the top line
      // under the right side: the same dots, no gap between them.
      {"empty check box", "\x01",
       {{x1, y - 36, 3, 47}, {x1, y - 36, 47, 3}, {x1 + 44, y - 36, 3, 46},
        {x1, y + 8, 46, 3}}},
      {"a short band in column 1 starts at the page edge, where the cursor stops", "\xB0\xB0",
       {{x1, y - 63, 90, 100, FillKind::Shade, 10}}},
      {"medium shade in a short band", " \xB1",
       {{x2 - 15, y - 63, 60, 100, FillKind::Shade, 30}}},
      {"dark shade in a tall band", "\xFB\xB2",
       {{x2, y - 36, 30, 50, FillKind::Shade, 45}}},
      {"shaded area of text", "\xF7" "AB\xF7",
       {{x1, y - 63, 150, 100, FillKind::Shade, 10}}},
  };
  for (const Case& c : cases) ExpectRects(OnePage(LaserJob({c.line})), c.rects, c.name);
}

// Rows go down one line each; the second form row's rule is 50 dots lower.
TEST_F(PdfPageTest, FormRowsAreOneLineApart) {
  const std::vector<PageOp> ops = OnePage(LaserJob({"\xC4", "", "\xC4"}));
  ExpectRects(ops, {{ColumnX(1), RowBaseline(1) - 16, 30, 3}, {ColumnX(1), RowBaseline(3) - 16, 30, 3}},
              "rows 1 and 3");
}

// Hand-written commands: number forms with blanks and signs, the position
// stack, decipoint and dot moves, absolute moves from the top margin, fill
// kinds and shading levels.
TEST_F(PdfPageTest, CursorMovesAndRectangleCommands) {
  const double y = RowBaseline(1);
  struct Case {
    const char* name;
    std::string pcl;
    Rect rect;
  } cases[] = {
      {"relative dots with blanks", "~*p+ 90 x+16Y~*c 3 a 5 bP", {kLetterLeft + 90, y + 16, 3, 5}},
      {"position stack", "~&f0S~*p+100x+100Y~&f1S~*c1a1bP", {kLetterLeft, y, 1, 1}},
      {"decipoints", "~&a 720 H~&a-72V~*c1a1bP", {kLetterLeft + 300, y - 30, 1, 1}},
      {"absolute dots from the top margin", "~*p 10x 0Y~*c1a1bP", {kLetterLeft + 10, 50, 1, 1}},
      {"row 0, 3/4 line below the top margin, on the dot above", "~&a0R~*c1a1bP", {kLetterLeft, 87, 1, 1}},
      {"decipoint sizes", "~*c720h72vP", {kLetterLeft, y, 300, 30}},
      {"white fill", "~*c5a5b1P", {kLetterLeft, y, 5, 5, FillKind::White}},
      {"shade 2", "~*c5a5b2g2P", {kLetterLeft, y, 5, 5, FillKind::Shade, 2}},
      {"shade 60", "~*c5a5b60g2P", {kLetterLeft, y, 5, 5, FillKind::Shade, 70}},
      {"shade 100 is black", "~*c5a5b100g2P", {kLetterLeft, y, 5, 5, FillKind::Black}},
      {"cross-hatch", "~*c5a5b5g3P", {kLetterLeft, y, 5, 5, FillKind::Hatch, 5}},
      {"clipped at the right edge", "~*p2390X~*c20a5bP", {kLetterLeft + 2390, y, 10, 5}},
      {"moves stop at the page edge", "~*p+9999x~*p-5X~*c20a5bP", {kLetterLeft + 2395, y, 5, 5}},
  };
  for (const Case& c : cases)
    ExpectRects(OnePage(LaserSetUp() + Esc(c.pcl) + Esc("~E")), {c.rect}, c.name);
}

// Text runs: a run keeps its blanks, characters 128-175 are the code page
// 437 letters, and each run starts where PositionToColumn puts it.
TEST_F(PdfPageTest, TextRunsAtTheirColumns) {
  const std::vector<TextOp> texts =
      Texts(OnePage(LaserJob({"Caf\x82 M\x81ller", "", " \xB3 Total:"})));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, U"Café Müller");
  EXPECT_NEAR(texts[0].x, ColumnX(1), 0.01);
  EXPECT_NEAR(texts[0].y, RowBaseline(1), 0.01);
  EXPECT_NEAR(texts[0].advance, 30, 0.01);
  EXPECT_NEAR(texts[0].sizePt, 12, 0.01);
  EXPECT_EQ(texts[1].text, U"Total:");
  EXPECT_NEAR(texts[1].x, ColumnX(4), 0.01);
  EXPECT_NEAR(texts[1].y, RowBaseline(3), 0.01);
}

// The symbol set a stream selects decides what a byte above 127 prints:
// Roman-8 (the default and what the laser kind selects), PC-8 (code page
// 437) and ISO 8859-1; a code the set leaves empty prints nothing and does
// not move.
TEST_F(PdfPageTest, TextReadsTheSelectedSymbolSet) {
  struct Case {
    const char* name;
    std::string select;
    std::u32string text;
  };
  const std::string bytes = "M\xCFller \x81\xBB!";
  const Case cases[] = {
      {"the default, Roman-8", "", U"M\u00fcller \u00a3!"},
      {"Roman-8 selected", "~(8U", U"M\u00fcller \u00a3!"},
      {"PC-8", "~(10U", U"M\u2567ller \u00fc\u2557!"},
      {"ISO 8859-1", "~(0N", U"M\u00cfller \u00bb!"},
  };
  for (const Case& c : cases) {
    const std::vector<TextOp> texts = Texts(OnePage(Esc("~E" + c.select) + bytes + Esc("~E")));
    ASSERT_EQ(texts.size(), 1u) << c.name;
    EXPECT_EQ(texts[0].text, c.text) << c.name;
  }
}

// Printer codes in the form that are PCL font commands change the text
// that follows: weight, style, underline and pitch.
TEST_F(PdfPageTest, FontCommandsOfPrinterCodes) {
  test::JobOptions o;
  o.codes[1] = Esc("~(s3B~&d0D");
  o.codes[2] = Esc("~(s0B~&d@");
  o.codes[3] = Esc("~(s1S");
  o.codes[4] = Esc("~(s0S~(s16.67H");
  const std::vector<TextOp> texts =
      Texts(OnePage(LaserJob({"\xE0" "Bold\xE1 plain \xE2" "slant\xE3 small"}, o)));
  struct Want {
    std::u32string text;
    bool bold, italic, underline;
    double advance;
  } want[] = {{U"Bold", true, false, true, 30},
              {U"plain", false, false, false, 30},
              {U"slant", false, true, false, 30},
              {U"small", false, false, false, 300 / 16.67}};
  ASSERT_EQ(texts.size(), 4u);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].text, want[i].text) << i;
    EXPECT_EQ(texts[i].bold, want[i].bold) << i;
    EXPECT_EQ(texts[i].italic, want[i].italic) << i;
    EXPECT_EQ(texts[i].underline, want[i].underline) << i;
    EXPECT_NEAR(texts[i].advance, want[i].advance, 0.01) << i;
  }
  EXPECT_NEAR(texts[3].sizePt, 120 / 16.67, 0.01);
  // Every run still starts at its own column.
  EXPECT_NEAR(texts[0].x, ColumnX(2), 0.01);
  EXPECT_NEAR(texts[1].x, ColumnX(8), 0.01);
  EXPECT_NEAR(texts[2].x, ColumnX(15), 0.01);
  EXPECT_NEAR(texts[3].x, ColumnX(22), 0.01);
}

// Arrows are 150 dpi raster images moved by their decipoint commands (and
// placed on the dot the position falls in); the picture is 300 dpi rows at
// the marker's column.
TEST_F(PdfPageTest, RasterArrowsAndPicture) {
  const double y = RowBaseline(1) + 0.5;  // the baseline before it is put on a dot
  const double lift = 70 * 300.0 / 720, drop = 50 * 300.0 / 720;
  std::vector<RasterOp> r = Rasters(OnePage(LaserJob({"\x10\x1E"})));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(r[0].x, SnapToDot(ColumnX(1) + 18 * 300.0 / 720), 0.01);
  EXPECT_NEAR(r[0].y, SnapToDot(y - lift), 0.01);
  EXPECT_NEAR(r[0].pixel, 2, 0.01);
  ASSERT_EQ(r[0].rows.size(), 15u);
  EXPECT_EQ(r[0].rows[0], "\x80");
  EXPECT_EQ(r[0].rows[7], "\xFF");
  EXPECT_NEAR(r[1].x, ColumnX(2), 0.01);
  EXPECT_NEAR(r[1].y, SnapToDot(y - lift + drop), 0.01);
  ASSERT_EQ(r[1].rows.size(), 8u);
  EXPECT_EQ(r[1].rows[0], std::string("\x01\x80", 2));
  EXPECT_EQ(r[1].widthPixels, 16);

  // A 10 x 3 picture: a black row, a white row, a black dot at the left.
  std::string pcx(128, '\0');
  pcx[1] = 5;
  pcx[8] = 9;   // Xmax
  pcx[10] = 2;  // Ymax
  pcx[65] = 1;
  pcx[66] = 2;
  pcx += std::string("\xC2\x00\xC2\xFF\x7F\xC1\xFF", 7);  // runs and one plain byte
  std::string raster;
  ASSERT_TRUE(PcxRasterBytes(pcx, true, raster));
  const std::string pcl = LaserSetUp() + Esc("~&a 216 H~&f0S") + raster + Esc("~&f1S~E");
  r = Rasters(OnePage(pcl));
  ASSERT_EQ(r.size(), 2u);  // the white row splits the picture
  EXPECT_NEAR(r[0].x, ColumnX(4), 0.01);
  EXPECT_NEAR(r[0].y, SnapToDot(y), 0.01);
  EXPECT_NEAR(r[0].pixel, 1, 0.01);
  EXPECT_EQ(r[0].widthPixels, 16);  // whole row bytes, the spare bits white
  EXPECT_EQ(r[0].rows[0], "\xFF\xC0");
  EXPECT_NEAR(r[1].y, SnapToDot(y + 2), 0.01);
  EXPECT_EQ(r[1].rows[0], std::string("\x80\x00", 2));
}

// Raster rows in run-length and TIFF coding give the same dots as plain rows.
TEST_F(PdfPageTest, CompressedRasterRows) {
  const std::string plain = std::string("\xF0\xF0\xF0\x0F", 4);
  struct Case {
    const char* name;
    std::string row;
  } cases[] = {
      {"plain", Esc("~*b0M~*b4W") + plain},
      {"run-length", Esc("~*b1M~*b4W") + std::string("\x02\xF0\x00\x0F", 4)},
      {"TIFF", Esc("~*b2M~*b4W") + std::string("\xFE\xF0\x00\x0F", 4)},
  };
  for (const Case& c : cases) {
    const std::vector<RasterOp> r =
        Rasters(OnePage(LaserSetUp() + Esc("~*t300R~*r1A") + c.row + Esc("~*rB~E")));
    ASSERT_EQ(r.size(), 1u) << c.name;
    ASSERT_EQ(r[0].rows.size(), 1u) << c.name;
    EXPECT_EQ(r[0].rows[0], plain) << c.name;
  }
}

// The page format: the paper, the logical page offset in portrait and
// landscape, and the page length command choosing the paper.
TEST_F(PdfPageTest, PaperLandscapeAndPageLength) {
  struct Case {
    const char* name;
    const char* paper;
    bool fixed;
    std::string pageLength;  // landscape when not empty
    double width, height, left;
    const char* paperName;
  } cases[] = {
      {"portrait letter", "letter", false, "", 2550, 3300, 75, "letter"},
      {"portrait A4", "a4", false, "", 2480.31, 3507.87, 71, "a4"},
      {"landscape letter", "letter", false, "&l66P", 3300, 2550, 60, "letter"},
      {"66 lines choose letter on A4 paper", "a4", false, "&l66P", 3300, 2550, 60, "letter"},
      {"84 lines choose legal", "letter", false, "&l84P", 4200, 2550, 60, "legal"},
      {"70 lines choose A4", "letter", false, "&l70P", 3507.87, 2480.31, 59, "a4"},
      {"a length of no paper keeps the paper", "letter", false, "&l40P", 3300, 2550, 60, "letter"},
      {"a chosen paper is kept", "a4", true, "&l66P", 3507.87, 2480.31, 59, "a4"},
  };
  for (const Case& c : cases) {
    std::vector<PageDrawing> pages =
        InterpretPcl(LaserJob({"\xDB"}, 1, c.pageLength), Paper(c.paper), c.fixed);
    ASSERT_EQ(pages.size(), 1u) << c.name;
    const PageDrawing& p = pages.front();
    EXPECT_NEAR(p.width, c.width, 0.01) << c.name;
    EXPECT_NEAR(p.height, c.height, 0.01) << c.name;
    EXPECT_EQ(p.landscape, !c.pageLength.empty()) << c.name;
    EXPECT_EQ(p.paperName, c.paperName) << c.name;
    ExpectRects(p.ops, {{c.left, RowBaseline(1) - 36, 30, 50}}, c.name);
  }
}

// A landscape legal page is wide enough for a 135-column form; in portrait
// the columns past the logical page are cut at its edge.
TEST_F(PdfPageTest, WideFormsInLandscapeAndPortrait) {
  const std::string line = std::string(130, ' ') + "\xDB\xDB";
  ExpectRects(Letter(LaserJob({line}, 1, "&l84P")).front().ops,
              {{ColumnX(131, 60), RowBaseline(1) - 36, 60, 50}}, "landscape");
  const std::vector<PageDrawing> portrait = Letter(LaserJob({std::string(79, ' ') + "\xDB\xDB"}));
  ExpectRects(portrait.front().ops, {{ColumnX(80), RowBaseline(1) - 36, 30, 50}}, "portrait");
}

// Pages: copies, form feeds, a reset with nothing on the page, and a form
// longer than the page going on to a second page.
TEST_F(PdfPageTest, PagesAndCopies) {
  std::vector<PageDrawing> pages = Letter(LaserJob({"A"}, 3));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].copies, 3);
  EXPECT_EQ(SheetCount(pages), 3);
  EXPECT_EQ(PageOfSheet(pages, 2), &pages[0]);
  EXPECT_EQ(PageOfSheet(pages, 3), nullptr);

  EXPECT_TRUE(Letter(LaserJob({})).empty()) << "a blank form prints no page";
  EXPECT_TRUE(Letter(LaserJob({"   "})).empty());

  pages = Letter(LaserSetUp() + "A\f\fB" + Esc("~E"));
  ASSERT_EQ(pages.size(), 3u) << "a form feed ejects even a blank page";
  EXPECT_TRUE(pages[1].ops.empty());
  EXPECT_NEAR(Texts(pages[2].ops).at(0).y, 87, 0.01) << "the next page starts at its top line";

  // Two jobs with their own copies.
  pages = Letter(LaserJob({"A"}, 2) + LaserJob({"B"}, 1));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(SheetCount(pages), 3);

  EXPECT_EQ(Letter(LaserJob({"A"}, 5000)).front().copies, 999);
}

// A form longer than its page, on each paper in both orientations: the
// laser set-up turns perforation skip off, so rows go down to the paper's
// bottom edge (first baseline 50 + 37.5 + 2 x 50 = 187.5 dots, then one row
// every 50 dots while the baseline stays on the page), and a row past it
// starts the next page on the page's own first line, 3/4 line (37.5 dots)
// below its top edge, whatever the top margin. Half dots print on the dot
// above. Rows whose glyphs reach into the 1/6 inch (50 dot) band along the
// edges are the printer's margin rows.
TEST_F(PdfPageTest, LongFormsGoOnWherePclPrintersPutTheirPages) {
  struct Case {
    const char* name;
    const char* paper;
    std::string pageLength;  // landscape when not empty
    double length;           // the page's length in dots
    std::vector<int> firstRows;   // the first form row of each page
    std::vector<int> marginRows;  // rows with ink in the margin
  } cases[] = {
      // 187.5 + 62 x 50 = 3287.5 is the last baseline on 3300 dots.
      {"letter", "letter", "", 3300, {1, 64}, {63, 64}},
      {"legal", "legal", "", 4200, {1, 82}, {81, 82}},
      // 187.5 + 66 x 50 = 3487.5 on 3507.87 dots.
      {"a4", "a4", "", 3507.87, {1, 68}, {67, 68}},
      // Landscape: 2550 dots; page 2 holds 37.5 + 50 x 50 = 2537.5.
      {"letter landscape", "letter", "&l66P", 2550, {1, 49, 100}, {48, 49, 99, 100}},
      {"legal landscape", "letter", "&l84P", 2550, {1, 49, 100}, {48, 49, 99, 100}},
      {"a4 landscape", "a4", "&l70P", 2480.31, {1, 47, 96}, {46, 47, 95, 96}},
  };
  std::vector<std::string> rows;
  for (int r = 1; r <= 125; ++r) rows.push_back(std::to_string(r));
  for (const Case& c : cases) {
    const std::vector<PageDrawing> pages =
        InterpretPcl(LaserJob(rows, 1, c.pageLength), Paper(c.paper), false);
    ASSERT_EQ(pages.size(), c.firstRows.size()) << c.name;
    std::vector<int> margin;
    for (size_t p = 0; p < pages.size(); ++p) {
      EXPECT_NEAR(pages[p].height, c.length, 0.01) << c.name;
      const std::vector<TextOp> texts = Texts(pages[p].ops);
      ASSERT_FALSE(texts.empty()) << c.name;
      // Each page's first row, and every row one line below the one before.
      const std::string first = std::to_string(c.firstRows[p]);
      EXPECT_EQ(texts.front().text, std::u32string(first.begin(), first.end()))
          << c.name << " page " << p + 1;
      const double top = p == 0 ? 187 : 37;
      for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_NEAR(texts[i].y, top + 50.0 * i, 0.01) << c.name << " page " << p + 1;
      EXPECT_LE(texts.back().y, c.length) << c.name;
      for (int line : pages[p].marginLines) margin.push_back(line - 1);
    }
    EXPECT_EQ(margin, c.marginRows) << c.name;
  }

  // A form feed goes to the top line below the top margin; with perforation
  // skip on, so does a line feed past the text area's bottom.
  const std::vector<PageDrawing> fed = Letter(Esc("~E~&l0L~&l3E\fA~E"));
  ASSERT_EQ(fed.size(), 2u);
  EXPECT_NEAR(Texts(fed[1].ops).at(0).y, 187, 0.01);
  std::string skip = Esc("~E~&l1L~&l1E");
  for (int i = 0; i < 64; ++i) skip += "A\r\n";
  const std::vector<PageDrawing> skipped = Letter(skip + Esc("~E"));
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_NEAR(Texts(skipped[0].ops).back().y, 3137, 0.01) << "the bottom margin is half an inch";
  EXPECT_NEAR(Texts(skipped[1].ops).front().y, 87, 0.01);
}

// The pieces of one rule are one rectangle: a vertical line down three rows,
// a row of tees and a block of full blocks over two rows; pieces that only
// cross are kept apart.
TEST_F(PdfPageTest, PiecesOfARuleAreOneRectangle) {
  const double x1 = ColumnX(1), y = RowBaseline(1);
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<Rect> rects;
  } cases[] = {
      {"vertical rule over three rows", {"\xB3", "\xB3", "\xB3"}, {{x1 + 14, y - 36, 3, 150}}},
      {"rule through tees", {"\xC4\xC2\xC4"},
       {{x1, y - 16, 90, 3}, {ColumnX(2) + 14, y - 16, 3, 30}}},
      {"blocks over two rows", {"\xDB\xDB", "\xDB\xDB"}, {{x1, y - 36, 60, 100}}},
      // ... and runs on under the rule it starts from.
      {"a left tee's arm joins the rule to its right", {"\xC3\xC4"},
       {{x1 + 14, y - 36, 3, 50}, {x1 + 14, y - 16, 46, 3}}},
      {"a corner's ends overlap", {"\xBF"}, {{x1, y - 16, 17, 3}, {x1 + 14, y - 16, 3, 30}}},
  };
  for (const Case& c : cases) ExpectRects(OnePage(LaserJob(c.rows)), c.rects, c.name);

  // A white fill paints over what is under it: rules before and after it
  // stay apart.
  ExpectRects(OnePage(LaserSetUp() + Esc("~*c30a3bP~*c5a5b1P~*p+30X~*c30a3bP~E")),
              {{kLetterLeft, y, 30, 3}, {kLetterLeft, y, 5, 5, FillKind::White},
               {kLetterLeft + 30, y, 30, 3}},
              "white fill");
}

// A top margin at or near the bottom of the page (or a line spacing grown
// after it) puts the first line of every following page on the page's bottom
// edge, as any move past the page does, never below the paper.
TEST_F(PdfPageTest, TopMarginAtTheBottomOfThePage) {
  struct Case {
    const char* name;
    std::string pcl;
    size_t page;  // the page whose first text is checked
    double height, y;
  } cases[] = {
      {"84 lines on 84-line legal", Esc("~&l84P~&l84E\fA"), 1, 4200, 4200},
      {"each line feed ejects a page", Esc("~&l84P~&l84E\fA\nB"), 2, 4200, 4200},
      {"line spacing grown after the margin", Esc("~&l1O~&l50E~&l1D\fA"), 1, 2550, 2550},
      {"margin and first line still on the page", Esc("~&l1O~&l40E\fA"), 1, 2550, 2037},
  };
  for (const Case& c : cases) {
    const std::vector<PageDrawing> pages = Letter(c.pcl);
    ASSERT_GT(pages.size(), c.page) << c.name;
    EXPECT_NEAR(pages[c.page].height, c.height, 0.01) << c.name;
    EXPECT_NEAR(Texts(pages[c.page].ops).at(0).y, c.y, 0.01) << c.name;
  }

  // A stream the fuzzer found: page lengths, margins and resets mixed with
  // stray bytes; on either paper no text lands off its page.
  using namespace std::string_literals;
  const std::string found = Esc(
      "~E4P~x+&\xAA\x00\x00\x00\x00\x00\x00\x00 l1l0O~&l84P~x+&a0?~&a0& l0O~&l84E"
      "\x01\x00\x00\x00\x00\x00\x00\x0CO~(8U~l0O~&l84EY\x08.~E"s);
  for (const bool fixed : {false, true}) {
    const std::vector<PageDrawing> pages = InterpretPcl(found, Paper(fixed ? "a4" : "letter"), fixed);
    EXPECT_FALSE(pages.empty());
    for (const PageDrawing& page : pages) {
      for (const TextOp& t : Texts(page.ops)) {
        EXPECT_GE(t.y, 0) << fixed;
        EXPECT_LE(t.y, page.height) << fixed;
        EXPECT_GE(t.x, 0) << fixed;
        EXPECT_LE(t.x, page.width) << fixed;
      }
    }
  }
}

// Streams cut short, data counts past the end, overflowing stacks, huge
// numbers and random bytes are read without fault.
TEST_F(PdfPageTest, MalformedStreams) {
  const std::string cases[] = {
      Esc("~"),
      Esc("~*"),
      Esc("~*c 90"),
      Esc("~*b99999W\x01\x02"),
      Esc("~(s999999999999999999999H~*c99999999a99999999bPA"),
      Esc("~&a-99999999H~*p-99999999999Y~*c5a5bP"),
      Esc(std::string(40, '~') + "&f0S"),
      Esc("~%1BIN;SP1;PD100,100;~%0AX"),
      Esc("~%-12345X@PJL ENTER LANGUAGE=PCL\nZ"),
      Esc("~*r1A~*b2M~*b3W\x80\xFF\x01~*rB"),
      Esc("~*t300R~*r1A~*b1W\xFF~*b-5Y~*rB"),
  };
  for (const std::string& pcl : cases) {
    for (const PageDrawing& page : Letter(pcl)) {
      for (const RectOp& r : [&] {
             std::vector<RectOp> v;
             for (const PageOp& op : page.ops)
               if (const auto* p = std::get_if<RectOp>(&op)) v.push_back(*p);
             return v;
           }()) {
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.w, page.width);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.y + r.h, page.height);
      }
    }
  }
  EXPECT_EQ(Texts(OnePage(Esc("~%-12345X@PJL ENTER LANGUAGE=PCL\nZ"))).at(0).text, U"Z");

  std::mt19937 random(14);
  const char alphabet[] = "\x1B\x1B*&()%pcabPXYHVWSlrtA0123456789 +-.\r\n\f\b\tEZ";
  for (int round = 0; round < 300; ++round) {
    std::string pcl;
    const int length = 1 + static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) pcl += alphabet[random() % (sizeof alphabet - 1)];
    Letter(pcl);
  }
}

// Streams interpreted one after another with one cache, as a fill run
// interprets its records, draw the pages they draw afresh: lines whose bytes
// are the same but whose state differs (a font, the cursor, an open text
// run, the page they fall on), line feeds inside raster data, pages ejected
// within a line, and the layouts of a form scaled onto a paper too small,
// in sequences where some lines change and others do not; then random
// streams whose lines change from one to the next.
TEST_F(PdfPageTest, CachedLinesDrawAsInterpretedAfresh) {
  const std::string box = "\xDA" + std::string(20, '\xC4') + "\xBF";
  const std::string side = "\xB3" + std::string(20, ' ') + "\xB3";
  const std::string bottom = "\xC0" + std::string(20, '\xC4') + "\xD9";
  const std::string wide(120, 'W');
  struct Case {
    const char* name;
    std::vector<std::string> streams;
    bool fit = false;  // laid out on A5 and scaled down onto it
  } cases[] = {
      {"a boxed form whose rows change in some records",
       {LaserJob({box, "\xB3 Customer 1         \xB3", side, bottom}),
        LaserJob({box, "\xB3 Customer 22        \xB3", side, bottom}),
        LaserJob({box, "\xB3 Customer 22        \xB3", "\xB3\xC4\xC4\xC4" + std::string(17, ' ') + "\xB3", bottom}),
        LaserJob({box, "\xB3 Customer 1         \xB3", side, bottom}),
        LaserJob({box, "", side, bottom, "\xB0\xB0\xB0 shade"})}},
      {"the same line after a font that changed",
       {LaserSetUp() + Esc("~(s3BBold\r\nplain\r\nmore\r\n~E"),
        LaserSetUp() + Esc("~(s0BBold\r\nplain\r\nmore\r\n~E"),
        LaserSetUp() + Esc("~(s3BBold\r\nplain\r\nmore\r\n~E")}},
      {"the same line after the cursor moved",
       {LaserSetUp() + Esc("A\r\nB\r\n~&a+300HC\r\nD\r\n~E"),
        LaserSetUp() + Esc("A\r\nB\r\n~&a+600HC\r\nD\r\n~E"),
        LaserSetUp() + Esc("A\r\n~&a30RB\r\n~&a+600HC\r\nD\r\n~E")}},
      {"text runs that go on over a line feed",
       {LaserSetUp() + Esc("~&l0CAB\nCD\n  \nEF\n~E"),
        LaserSetUp() + Esc("~&l0CXY\nCD\n  \nEF\n~E"),
        LaserSetUp() + Esc("~&l0CXY\nCD\n \nEF\n~E"),
        LaserSetUp() + Esc("~&l0CXY\r\nCD\n  \nEF\n~E"),
        // The second line continues the run "AB" and not "ABC".
        LaserSetUp() + Esc("~&l0CAB~&a600H\n~&a2CD\n~E"),
        LaserSetUp() + Esc("~&l0CABC~&a600H\n~&a2CD\n~E"),
        LaserSetUp() + Esc("~&l0CAB~&a600H\n~&a2CD\n~E")}},
      {"line feeds inside raster rows",
       {LaserSetUp() + Esc("~*r1A~*b2W\n\xFF~*b1W\n~*rB\r\nA\r\n~*r1A~*b1W\xF0~*b1W\n~*rB\r\nB\r\n~E"),
        LaserSetUp() + Esc("~*r1A~*b2W\n\x0F~*b1W\n~*rB\r\nA\r\n~*r1A~*b1W\xF0~*b1W\n~*rB\r\nB\r\n~E"),
        LaserSetUp() + Esc("~*r1A~*b2W\n\x0F~*b1W\n~*rB\r\nA\r\n~*r1A~*b1W\x0F~*b1W\n~*rB\r\nB\r\n~E")}},
      {"pages ejected within lines and lines on another page",
       {LaserSetUp() + Esc("A\r\nB\fC\r\nD\r\n~E"),
        LaserSetUp() + Esc("A\fX\r\nB\fC\r\nD\r\n~E"),
        LaserSetUp() + Esc("A\r\nB\r\nC\r\nD\r\n~E"),
        LaserJob(std::vector<std::string>(70, "row")),
        LaserJob(std::vector<std::string>(70, "row"), 2),
        LaserJob({"first"}) + LaserJob({"second"}),
        LaserJob({"first"}) + LaserJob({"second"})}},
      {"a wide form scaled onto its paper",
       {LaserJob({wide, "x " + box, side}), LaserJob({wide.substr(0, 90), "x " + box, side}),
        LaserJob({wide, "y " + box, side}), LaserJob({"narrow", "x " + box, side}),
        LaserJob({wide, "x " + box, side})},
       true},
  };
  PaperSize a5;
  ASSERT_TRUE(PclPaperByName("a5", a5));
  for (const Case& c : cases) {
    PclCache cache;
    for (size_t i = 0; i < c.streams.size(); ++i) {
      if (c.fit) {
        PaperFit fit, fresh;
        const std::vector<PageDrawing> cached = LayOutPcl(c.streams[i], a5, false, true, fit, &cache);
        EXPECT_EQ(cached, LayOutPcl(c.streams[i], a5, false, true, fresh)) << c.name << " " << i;
        EXPECT_EQ(fit.columns, fresh.columns) << c.name << " " << i;
      } else {
        LayoutOptions layout;
        layout.cache = &cache;
        EXPECT_EQ(InterpretPcl(c.streams[i], Paper("letter"), layout), Letter(c.streams[i]))
            << c.name << " " << i;
      }
    }
  }

  std::mt19937 random(23);
  const char alphabet[] = "\x1B\x1B*&()%pcabPXYHVWSlrtA0123456789 +-.\r\n\n\n\f\b\tEZ";
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> lines(1 + random() % 12);
    for (std::string& line : lines)
      for (int n = static_cast<int>(random() % 30); n > 0; --n) line += alphabet[random() % (sizeof alphabet - 1)];
    PclCache cache;
    for (int record = 0; record < 4; ++record) {
      if (record > 0) lines[random() % lines.size()] += alphabet[random() % (sizeof alphabet - 1)];
      std::string pcl;
      for (const std::string& line : lines) pcl += line + "\n";
      LayoutOptions layout;
      layout.cache = &cache;
      ASSERT_EQ(InterpretPcl(pcl, Paper("letter"), layout), Letter(pcl)) << round << " " << record;
    }
  }
}

// The paper names a PCL printer knows.
TEST_F(PdfPageTest, PaperNames) {
  PaperSize p;
  EXPECT_TRUE(PclPaperByName("Letter", p));
  EXPECT_NEAR(p.width, 2550, 0.01);
  EXPECT_TRUE(PclPaperByName("A4", p));
  EXPECT_NEAR(p.height, 3507.87, 0.01);
  EXPECT_FALSE(PclPaperByName("napkin", p));
}

}  // namespace
