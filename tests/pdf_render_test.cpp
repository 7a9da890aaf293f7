// The drawn pages of laser jobs, read back with poppler's tools: page count
// and size, the text as pdftotext extracts it, and rules, shades, raster
// images and underlines measured on a 300 dpi rendering against the
// positions the laser commands give; PNG and RGB pictures; the paper size
// from libpaper.
#include "print/pdf_render.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "laser_job.h"
#include "run_program.h"
#include "support.h"

namespace {

using test::ColumnX;
using test::Esc;
using test::LaserJob;
using test::RowBaseline;

// A grey picture read from a binary PGM file.
struct Grey {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  int At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    return pixels[static_cast<size_t>(y) * width + x];
  }
};

// Reads a binary PGM ("P5") file as pdftoppm writes it.
Grey ReadPgm(const std::string& path) {
  Grey g;
  const std::string bytes = test::ReadFile(path);
  int maxValue = 0;
  int consumed = 0;
  if (std::sscanf(bytes.c_str(), "P5 %d %d %d%n", &g.width, &g.height, &maxValue, &consumed) != 3 ||
      maxValue != 255) {
    ADD_FAILURE() << "not a PGM file: " << path;
    return Grey();
  }
  const size_t start = static_cast<size_t>(consumed) + 1;
  const size_t size = static_cast<size_t>(g.width) * g.height;
  if (bytes.size() < start + size) {
    ADD_FAILURE() << "short PGM file: " << path;
    return Grey();
  }
  g.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                  bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
  return g;
}

// Where a scan from a start pixel first meets ink, or nothing.
std::optional<int> FirstDark(const Grey& g, int x, int y, int dx, int dy, int steps) {
  for (int i = 0; i < steps; ++i, x += dx, y += dy)
    if (g.At(x, y) < 100) return dx != 0 ? x : y;
  return std::nullopt;
}

class PdfRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* p = std::getenv("PAPERSIZE")) savedPaper = p;
  }
  void TearDown() override {
    if (savedPaper)
      ::setenv("PAPERSIZE", savedPaper->c_str(), 1);
    else
      ::unsetenv("PAPERSIZE");
  }

  // Writes the PDF of a job on `paper` and returns its path.
  std::string Pdf(const std::string& pcl, PaperChoice paper = PaperChoice::Letter) {
    PageOptions options;
    options.paper = paper;
    std::string bytes, error;
    EXPECT_TRUE(RenderPclToPdf(pcl, options, bytes, error)) << error;
    const std::string path = (dir / ("job" + std::to_string(++jobs) + ".pdf")).string();
    test::WriteFile(path, bytes);
    return path;
  }

  // A value of pdfinfo ("Pages", "Page size").
  std::string Info(const std::string& pdf, const std::string& key) {
    const std::string info = test::RunTool("pdfinfo '" + pdf + "'");
    const size_t at = info.find(key + ":");
    if (at == std::string::npos) return "";
    size_t start = info.find_first_not_of(' ', at + key.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
  }

  // The text of page `page` as pdftotext lays it out.
  std::string Text(const std::string& pdf, int page = 1) {
    const std::string n = std::to_string(page);
    return test::RunTool("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' -");
  }

  // Page `page` rendered in grey at 300 dpi: one pixel per printer dot.
  Grey Render(const std::string& pdf, int page = 1) {
    const std::string n = std::to_string(page);
    const std::string out = (dir / "page").string();
    test::RunTool("pdftoppm -r 300 -gray -singlefile -f " + n + " -l " + n + " '" + pdf + "' '" + out + "'");
    return ReadPgm(out + ".pgm");
  }

  test::ScratchDir scratch{"pdf_render"};
  std::filesystem::path dir = scratch.path;
  int jobs = 0;
  std::optional<std::string> savedPaper;
};

// The letters and signs of a form come out of the PDF as the screen shows
// them, line by line, from the same laser stream a printer gets.
TEST_F(PdfRenderTest, LettersAndSignsReadBackAsShown) {
  const std::vector<std::string> rows = {
      "Kunde: M\x81ller GmbH, 80331 M\x81nchen",
      "Caf\x82 cr\x8Ame \xAB kg \x9C 4.50",
      "\x85\x86\x89\x8E\x99\x9A \x87\x80\xA4\xA5 \x9B\x9D\xA8\xAD\xAE\xAF \xF8 \xAC",
  };
  const std::string text = Text(Pdf(LaserJob(rows)));
  for (const std::string& row : rows) {
    const std::string shown = Cp437ToUtf8(row);
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  }
}

// A small boxed form: one letter page, its text as real text (code page 437
// letters as their own characters), and the rules where the laser commands
// of each line character put them.
TEST_F(PdfRenderTest, SmallForm) {
  const std::string pdf = Pdf(LaserJob({
      "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xBF",
      "\xB3 Caf\x82     \xB3 12  \xB3",
      "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xB4",
      "\xB3 Name:    \xB3 \x9C" "5  \xB3",
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xD9",
  }));
  EXPECT_EQ(Info(pdf, "Pages"), "1");
  EXPECT_EQ(Info(pdf, "Page size"), "612 x 792 pts (letter)");
  const std::string text = Text(pdf);
  EXPECT_NE(text.find("Café"), std::string::npos) << text;
  EXPECT_NE(text.find("12"), std::string::npos) << text;
  EXPECT_NE(text.find("Name:"), std::string::npos) << text;
  EXPECT_NE(text.find("£5"), std::string::npos) << text;
  EXPECT_EQ(text.find("\xC4"), std::string::npos) << "line characters are drawn, not text";

  const Grey g = Render(pdf);
  ASSERT_EQ(g.width, 2550);
  ASSERT_EQ(g.height, 3300);
  struct Measure {
    const char* name;
    double x, y;     // where the scan starts
    int dx, dy;      // its direction
    double edge;     // the rule's edge the laser commands give
  } measures[] = {
      {"top rule: ESC*p-16Y from the baseline", ColumnX(6) + 15, RowBaseline(1) - 40, 0, 1,
       RowBaseline(1) - 16},
      {"left rule: ESC*p+14x in column 1", 0, RowBaseline(2) - 10, 1, 0, ColumnX(1) + 14},
      {"middle rule: ESC*p+14x in column 12", ColumnX(11) + 2, RowBaseline(2) - 10, 1, 0,
       ColumnX(12) + 14},
      {"right rule: column 18", ColumnX(18) + 30, RowBaseline(4) - 10, -1, 0, ColumnX(18) + 17},
      {"rule of the third row", ColumnX(9) + 15, RowBaseline(2) + 3, 0, 1, RowBaseline(3) - 16},
      {"bottom rule, seen from below", ColumnX(6) + 15, RowBaseline(5) + 30, 0, -1,
       RowBaseline(5) - 13},
      {"bottom right corner's vertical ends ESC*c3a23bP below its top", ColumnX(18) + 15,
       RowBaseline(5) + 30, 0, -1, RowBaseline(5) - 36 + 23},
      {"top left corner's rule starts ESC*p+14x in", 0, RowBaseline(1) - 15, 1, 0,
       ColumnX(1) + 14},
  };
  for (const Measure& m : measures) {
    const std::optional<int> found =
        FirstDark(g, static_cast<int>(m.x), static_cast<int>(m.y), m.dx, m.dy, 200);
    ASSERT_TRUE(found.has_value()) << m.name;
    // The first inked pixel from above or the left has its top or left
    // edge at the rule's edge; from below or the right, its far edge.
    const double pixelEdge = (m.dx + m.dy > 0) ? *found : *found + 1;
    EXPECT_NEAR(pixelEdge, m.edge, 1.0) << m.name;
  }
  // A rule is 3 dots thick.
  int thick = 0;
  for (int y = static_cast<int>(RowBaseline(1)) - 20; y < RowBaseline(1) - 8; ++y)
    thick += g.At(static_cast<int>(ColumnX(6)) + 15, y) < 100;
  EXPECT_NEAR(thick, 3, 1);
  // The text starts in its column and stands on its baseline.
  const int textX = static_cast<int>(ColumnX(3)), base = static_cast<int>(RowBaseline(2));
  const std::optional<int> letter = FirstDark(g, textX, base - 10, 1, 0, 30);
  ASSERT_TRUE(letter.has_value());
  EXPECT_NEAR(*letter, ColumnX(3) + 3, 4) << "the C of Café";
  EXPECT_TRUE(FirstDark(g, textX, base - 2, 1, 0, 120).has_value());
  EXPECT_FALSE(FirstDark(g, textX, base + 3, 1, 0, 120).has_value());
}

// A landscape job: the page is wider than high and the grid starts at the
// landscape offset, with room for column 100.
TEST_F(PdfRenderTest, Landscape) {
  const std::string pdf = Pdf(LaserJob({std::string(99, ' ') + "\xDB" "End"}, 1, "&l66P"));
  EXPECT_EQ(Info(pdf, "Pages"), "1");
  EXPECT_EQ(Info(pdf, "Page size"), "792 x 612 pts (letter)");
  EXPECT_NE(Text(pdf).find("End"), std::string::npos);
  const Grey g = Render(pdf);
  ASSERT_EQ(g.width, 3300);
  const std::optional<int> block =
      FirstDark(g, 2900, static_cast<int>(RowBaseline(1)) - 10, 1, 0, 300);
  ASSERT_TRUE(block.has_value());
  EXPECT_NEAR(*block, ColumnX(100, 60), 1.0);
}

// Copies from the set-up's copy count print as pages of their own.
TEST_F(PdfRenderTest, CopiesArePages) {
  const std::string pdf = Pdf(LaserJob({"\xB3" "Copy\xB3"}, 3));
  EXPECT_EQ(Info(pdf, "Pages"), "3");
  for (int page = 1; page <= 3; ++page)
    EXPECT_NE(Text(pdf, page).find("Copy"), std::string::npos) << page;
}

// Shades print the flat grey of the share of dots the laser's pattern
// blackens (3.1, 25 and 43.75 percent, mean greys 247, 191 and 143 of a
// 300 dpi laser page); overlapping bands of one shade stay that shade, and
// a shade does not cover the rules under it.
TEST_F(PdfRenderTest, Shading) {
  std::vector<std::string> lines(13, "");
  lines[0] = "\xB0\xB0\xB0\xB0";
  lines[3] = "\xB1\xB1\xB1\xB1";
  lines[6] = "\xB2\xB2\xB2\xB2";
  lines[9] = "\xB0\xB0\xB0\xB0";
  lines[10] = "\xB0\xB0\xB0\xB0";
  lines[12] = "\xB0\xC4\xB0";
  const Grey g = Render(Pdf(LaserJob(lines)));
  const int x = static_cast<int>(ColumnX(2)) + 15;
  struct Probe {
    const char* name;
    int row;
    double dy;
    int grey;
  } probes[] = {
      {"176 blackens 2 of 64 dots", 1, -20, 247},
      {"177 blackens 16 of 64 dots", 4, -20, 191},
      {"178 blackens 28 of 64 dots", 7, -20, 143},
      {"two bands of 176 overlap as one", 10, 20, 247},
      {"outside every band", 2, 0, 255},
  };
  for (const Probe& p : probes)
    EXPECT_NEAR(g.At(x, static_cast<int>(RowBaseline(p.row) + p.dy)), p.grey, 4) << p.name;
  // The rule of column 2 under the band of column 3, which starts 15 dots left.
  EXPECT_LT(g.At(static_cast<int>(ColumnX(3)) - 5, static_cast<int>(RowBaseline(13)) - 15), 60);
}

// Raster graphics: an arrow at 150 dpi and a picture at 300 dpi, black where
// their dots are set and white elsewhere.
TEST_F(PdfRenderTest, RasterGraphics) {
  // A 16 x 2 picture: the left half black in the first row.
  std::string pcx(128, '\0');
  pcx[1] = 5;
  pcx[8] = 15;
  pcx[10] = 1;
  pcx[65] = 1;
  pcx[66] = 2;
  pcx += std::string("\x00\xC1\xFF\xC2\xFF", 5);
  test::WriteFile(dir / "LOGO.PCX", pcx);
  test::JobOptions o;
  o.pcxName = "LOGO";
  o.pictureDir = dir.string() + "/";
  const std::string pcl = LaserJob({"\x10", "          \x03"}, o);
  const Grey g = Render(Pdf(pcl));
  // The arrow's widest row (the eighth, 255) spans 16 dots from 7.5 dots in.
  const double arrowX = ColumnX(1) + 7.5, arrowY = RowBaseline(1) - 70 * 300.0 / 720 + 7 * 2;
  EXPECT_LT(g.At(static_cast<int>(arrowX + 2), static_cast<int>(arrowY + 1)), 60);
  EXPECT_LT(g.At(static_cast<int>(arrowX + 14), static_cast<int>(arrowY + 1)), 60);
  EXPECT_EQ(g.At(static_cast<int>(arrowX + 20), static_cast<int>(arrowY + 1)), 255);
  // Its first row has only its first dot.
  EXPECT_EQ(g.At(static_cast<int>(arrowX + 6), static_cast<int>(arrowY - 14 + 1)), 255);
  // The picture at column 11 of the next row: eight black dots, then white.
  const int px = static_cast<int>(ColumnX(11)), py = static_cast<int>(RowBaseline(2));
  EXPECT_LT(g.At(px + 1, py), 60);
  EXPECT_LT(g.At(px + 6, py), 60);
  EXPECT_EQ(g.At(px + 10, py), 255);
  EXPECT_EQ(g.At(px + 3, py + 3), 255);  // the white second row (and below)
}

// Printer codes with PCL font commands: bold text in the bold face of the
// font, underlined where underline is on, plain text after.
TEST_F(PdfRenderTest, BoldAndUnderline) {
  test::JobOptions o;
  o.codes[1] = Esc("~(s3B~&d0D");
  o.codes[2] = Esc("~(s0B~&d@");
  const std::string pdf = Pdf(LaserJob({"\xE0" "Bold\xE1 Mode"}, o));
  const std::string fonts = test::RunTool("pdffonts '" + pdf + "'");
  EXPECT_NE(fonts.find("Mono"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
  const std::string text = Text(pdf);
  EXPECT_NE(text.find("Bold"), std::string::npos) << text;
  EXPECT_NE(text.find("Mode"), std::string::npos) << text;
  const Grey g = Render(pdf);
  const int below = static_cast<int>(RowBaseline(1)) + 2;
  const std::optional<int> underline =
      FirstDark(g, static_cast<int>(ColumnX(3)) + 15, below, 0, 1, 12);
  ASSERT_TRUE(underline.has_value()) << "underline under Bold";
  EXPECT_NEAR(*underline, RowBaseline(1) + 5, 1.0);
  EXPECT_FALSE(FirstDark(g, static_cast<int>(ColumnX(9)) + 15, below, 0, 1, 12).has_value())
      << "no underline under Mode";
}

// A job that prints nothing still gives a PDF of one blank page.
TEST_F(PdfRenderTest, EmptyJobIsOneBlankPage) {
  const std::string pdf = Pdf(LaserJob({}));
  EXPECT_EQ(Info(pdf, "Pages"), "1");
  EXPECT_EQ(Info(pdf, "Page size"), "612 x 792 pts (letter)");
}

// The system's paper comes from libpaper; an unknown name is an error.
TEST_F(PdfRenderTest, SystemPaper) {
  ::setenv("PAPERSIZE", "a4", 1);
  std::string pdf = Pdf(LaserJob({"A"}), PaperChoice::System);
  EXPECT_NE(Info(pdf, "Page size").find("(A4)"), std::string::npos) << Info(pdf, "Page size");
  ::setenv("PAPERSIZE", "letter", 1);
  pdf = Pdf(LaserJob({"A"}), PaperChoice::System);
  EXPECT_EQ(Info(pdf, "Page size"), "612 x 792 pts (letter)");
  ::setenv("PAPERSIZE", "legal", 1);
  EXPECT_NE(Info(Pdf(LaserJob({"A"}), PaperChoice::A4), "Page size").find("(A4)"),
            std::string::npos)
      << "an explicit paper wins over the system's";

  ::setenv("PAPERSIZE", "napkin", 1);
  PageOptions options;
  std::string bytes, error;
  EXPECT_FALSE(RenderPclToPdf(LaserJob({"A"}), options, bytes, error));
  EXPECT_NE(error.find("napkin"), std::string::npos) << error;
  EXPECT_TRUE(bytes.empty());
}

// PNG pictures: one per printed sheet at the chosen resolution.
TEST_F(PdfRenderTest, PngPages) {
  PageOptions options;
  options.paper = PaperChoice::Letter;
  options.dpi = 150;
  std::vector<std::string> files;
  std::string error;
  ASSERT_TRUE(RenderPclToPng(LaserJob({"\xDB"}, 2), options, files, error)) << error;
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& png : files) {
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto word = [&](size_t at) {
      return (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
             (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
    };
    EXPECT_EQ(word(16), 1275u);
    EXPECT_EQ(word(20), 1650u);
  }
  options.dpi = 5000;
  EXPECT_FALSE(RenderPclToPng(LaserJob({"A"}), options, files, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(files.empty());

  struct Name {
    const char* path;
    int index, count;
    const char* name;
  } names[] = {{"page.png", 0, 1, "page.png"},      {"page.png", 0, 3, "page-1.png"},
               {"out/page.png", 2, 3, "out/page-3.png"}, {"page", 1, 2, "page-2"},
               {"a.b/page", 0, 2, "a.b/page-1"},     {".png", 0, 2, ".png-1"}};
  for (const Name& n : names) EXPECT_EQ(PngPageFileName(n.path, n.index, n.count), n.name) << n.path;
}

// The RGB picture of a page for a preview: at a resolution, or as large as
// fits a box, black where the page has ink.
TEST_F(PdfRenderTest, RgbPicture) {
  PageOptions options;
  options.paper = PaperChoice::Letter;
  std::vector<PageDrawing> pages;
  std::string error;
  ASSERT_TRUE(PclPages(LaserJob({"\xDB\xDB"}), options, pages, error)) << error;
  RgbImage image;
  ASSERT_TRUE(DrawPageRgb(pages.front(), 100, image, error)) << error;
  EXPECT_EQ(image.width, 850);
  EXPECT_EQ(image.height, 1100);
  ASSERT_EQ(image.pixels.size(), 850u * 1100u * 3u);
  auto pixel = [&](double xDots, double yDots) {
    const size_t at = (static_cast<size_t>(yDots / 3) * image.width + static_cast<size_t>(xDots / 3)) * 3;
    return image.pixels[at] + image.pixels[at + 1] + image.pixels[at + 2];
  };
  EXPECT_EQ(pixel(ColumnX(1) + 30, RowBaseline(1) - 10), 0);
  EXPECT_EQ(pixel(ColumnX(5), RowBaseline(1) - 10), 3 * 255);
  ASSERT_TRUE(DrawPageRgbFit(pages.front(), 200, 200, image, error)) << error;
  EXPECT_EQ(image.height, 200);
  EXPECT_EQ(image.width, 155);
  EXPECT_FALSE(DrawPageRgbFit(pages.front(), 0, 200, image, error));
}

}  // namespace
