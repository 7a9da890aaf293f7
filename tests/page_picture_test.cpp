// The program's own pictures and PDF files of printed pages, read back:
// rules black on whole pixels at several resolutions with no grey edge, no
// seam and no break where they meet; no ink in the printer's unprintable
// margin; shades at the laser's darkness; grey
// and black-and-white PNG files that carry their resolution; each font of a
// PDF embedded once; the text of rows in the printer's margin named.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <string>
#include <vector>

#include "laser_job.h"
#include "print/page_job.h"
#include "print/pdf_render.h"
#include "run_program.h"
#include "support.h"

namespace {

using test::ColumnX;
using test::LaserJob;
using test::RowBaseline;

// A PNG file read back: its format, resolution and grey pixels.
struct Picture {
  int width = 0, height = 0, depth = 0, colourType = -1;
  double dpi = 0;  // from the pHYs chunk; 0 without one
  std::vector<uint8_t> grey;
  int At(int x, int y) const { return grey[static_cast<size_t>(y) * width + x]; }
};

// libpng's errors jump back to ReadPicture.
void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Hands libpng the next bytes of the file in memory.
void ReadFromString(png_structp png, png_bytep data, png_size_t length) {
  auto* rest = static_cast<std::string_view*>(png_get_io_ptr(png));
  if (rest->size() < length) png_error(png, "short file");
  std::copy_n(rest->data(), length, data);
  rest->remove_prefix(length);
}

// Decodes a grey PNG file (8 or 1 bit) with libpng.
Picture ReadPicture(const std::string& bytes) {
  Picture p;
  std::string_view rest(bytes);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "not a PNG file";
    return Picture();
  }
  png_set_read_fn(png, &rest, ReadFromString);
  png_read_info(png, info);
  p.width = static_cast<int>(png_get_image_width(png, info));
  p.height = static_cast<int>(png_get_image_height(png, info));
  p.depth = png_get_bit_depth(png, info);
  p.colourType = png_get_color_type(png, info);
  png_uint_32 xRes = 0, yRes = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER && xRes == yRes)
    p.dpi = xRes * 0.0254;
  if (p.depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  png_read_update_info(png, info);
  p.grey.resize(static_cast<size_t>(p.width) * p.height);
  std::vector<png_bytep> rows;
  for (int y = 0; y < p.height; ++y) rows.push_back(p.grey.data() + static_cast<size_t>(y) * p.width);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return p;
}

// The first PNG picture of a laser job on letter paper.
Picture Png(const std::string& pcl, double dpi, bool mono = false) {
  PageOptions options;
  options.paper = PaperChoice::Letter;
  options.dpi = dpi;
  options.mono = mono;
  std::vector<std::string> files;
  std::string error;
  EXPECT_TRUE(RenderPclToPng(pcl, options, files, error)) << error;
  return files.empty() ? Picture() : ReadPicture(files.front());
}

// A form of rules only: a box of each of the four line styles with a tee,
// a cross and corners, and full and half blocks over two rows.
std::vector<std::string> RuleForm() {
  const char* styles[] = {"\xDA\xC4\xC2\xBF\xB3\xC3\xC5\xB4\xC0\xC1\xD9",
                          "\xC9\xCD\xCB\xBB\xBA\xCC\xCE\xB9\xC8\xCA\xBC",
                          "\xD6\xC4\xD2\xB7\xBA\xC7\xD7\xB6\xD3\xD0\xBD",
                          "\xD5\xCD\xD1\xB8\xB3\xC6\xD8\xB5\xD4\xCF\xBE"};
  std::vector<std::string> rows;
  for (const char* s : styles) {
    const std::string run(12, s[1]), blank(12, ' ');
    rows.push_back(s[0] + run + s[2] + run + s[3]);
    rows.push_back(s[4] + blank + s[4] + blank + s[4]);
    rows.push_back(s[5] + run + s[6] + run + s[7]);
    rows.push_back(s[4] + blank + s[4] + blank + s[4]);
    rows.push_back(s[8] + run + s[9] + run + s[10]);
    rows.push_back("");
  }
  rows.push_back(std::string(10, '\xDB') + " " + std::string(10, '\xDC') + " " + std::string(10, '\xDF'));
  rows.push_back(std::string(10, '\xDB') + " " + std::string(10, '\xDC') + " " + std::string(10, '\xDF'));
  return rows;
}

// Rules drawn at 100, 150 and 300 dpi are pure black on white: not one grey
// pixel. The single vertical rule of column 1 is unbroken down its box, and
// the horizontal rule through the left tee of row 3 runs without a gap from
// the tee's arm to the right side.
TEST(PagePictureTest, RulesAreBlackOnWholePixels) {
  const std::string job = LaserJob(RuleForm());
  for (const double dpi : {100.0, 150.0, 300.0}) {
    SCOPED_TRACE(dpi);
    const Picture p = Png(job, dpi);
    ASSERT_GT(p.width, 0);
    int black = 0, grey = 0;
    for (uint8_t v : p.grey) {
      black += v == 0;
      grey += v != 0 && v != 255;
    }
    EXPECT_EQ(grey, 0);
    EXPECT_GT(black, 1000);
    const double k = dpi / 300;
    // Column 1's rule: 14 dots into the cell, from row 1's corner (16 dots
    // above its baseline) to row 5's corner.
    const int x = static_cast<int>((ColumnX(1) + 15) * k);
    for (int y = static_cast<int>((RowBaseline(1) - 10) * k); y < (RowBaseline(5) - 20) * k; ++y)
      ASSERT_EQ(p.At(x, y), 0) << "vertical rule broken at pixel row " << y;
    // Row 3's rule, one pixel row inside it, from the tee to the right side.
    const int y = static_cast<int>((RowBaseline(3) - 15) * k);
    for (int x2 = static_cast<int>((ColumnX(1) + 16) * k); x2 < ColumnX(27) * k; ++x2)
      ASSERT_EQ(p.At(x2, y), 0) << "horizontal rule broken at pixel column " << x2;
    // The rule is as thick as three dots make at this resolution, no more.
    int thick = 0;
    for (int yy = static_cast<int>((RowBaseline(3) - 30) * k); yy < (RowBaseline(3) - 2) * k; ++yy)
      thick += p.At(static_cast<int>(ColumnX(5) * k), yy) == 0;
    EXPECT_EQ(thick, std::max(1, static_cast<int>(std::lround(3 * k)))) << "rule thickness";
  }
}

// The printer puts no ink within 1/6 inch (50 dots) of the paper's edges,
// and neither does its picture: a vertical rule down a 125-row form stops
// 50 dots above the bottom of page 1 and starts 50 dots below the top of
// page 2, where the printer would begin it at dot 1.
TEST(PagePictureTest, NothingInThePrintersMargin) {
  const std::vector<std::string> rows(125, "\xB3");
  PageOptions options;
  options.paper = PaperChoice::Letter;
  options.dpi = 300;
  std::vector<std::string> files;
  std::string error;
  ASSERT_TRUE(RenderPclToPng(LaserJob(rows), options, files, error)) << error;
  ASSERT_EQ(files.size(), 2u);
  const int x = static_cast<int>(ColumnX(1)) + 15;
  const Picture first = ReadPicture(files[0]), second = ReadPicture(files[1]);
  EXPECT_EQ(first.At(x, 3249), 0);
  EXPECT_EQ(first.At(x, 3250), 255);
  EXPECT_EQ(first.At(x, 3299), 255);
  EXPECT_EQ(second.At(x, 1), 255);
  EXPECT_EQ(second.At(x, 49), 255);
  EXPECT_EQ(second.At(x, 50), 0);
}

// The PNG format: 8-bit grey, or 1 bit with --mono, and the resolution in a
// pHYs chunk.
TEST(PagePictureTest, GreyAndMonoFilesCarryTheirResolution) {
  const std::string job = LaserJob({"\xDB Text"});
  for (const bool mono : {false, true}) {
    for (const double dpi : {72.0, 150.0, 300.0}) {
      const Picture p = Png(job, dpi, mono);
      EXPECT_EQ(p.colourType, PNG_COLOR_TYPE_GRAY) << mono << " " << dpi;
      EXPECT_EQ(p.depth, mono ? 1 : 8) << mono << " " << dpi;
      EXPECT_NEAR(p.dpi, dpi, 0.05) << mono << " " << dpi;
      EXPECT_EQ(p.width, std::lround(8.5 * dpi));
    }
  }
  // Black and white only, text included.
  for (uint8_t v : Png(job, 150, true).grey) ASSERT_TRUE(v == 0 || v == 255);
}

// The mean grey of a shaded band at 300 dpi, and with --mono its share of
// black dots, are those of the laser's dot patterns: 2, 16 and 28 of every
// 64 dots for the shade characters 176, 177 and 178.
TEST(PagePictureTest, ShadesAtTheLasersDarkness) {
  std::vector<std::string> rows(9, "");
  rows[0] = std::string(20, '\xB0');
  rows[3] = std::string(20, '\xB1');
  rows[6] = std::string(20, '\xB2');
  const std::string job = LaserJob(rows);
  const struct {
    int row;
    double coverage;
  } shades[] = {{1, 2 / 64.0}, {4, 16 / 64.0}, {7, 28 / 64.0}};
  for (const bool mono : {false, true}) {
    const Picture p = Png(job, 300, mono);
    for (const auto& s : shades) {
      // A 64 x 32 dot patch inside the band (it reaches 63 dots above the
      // baseline and 37 below).
      double ink = 0;
      const int x0 = static_cast<int>(ColumnX(4)), y0 = static_cast<int>(RowBaseline(s.row)) - 40;
      for (int y = y0; y < y0 + 32; ++y)
        for (int x = x0; x < x0 + 64; ++x) ink += (255 - p.At(x, y)) / 255.0;
      EXPECT_NEAR(ink / (64 * 32), s.coverage, 0.01) << "row " << s.row << (mono ? " mono" : "");
    }
  }
}

class PagePdfTest : public ::testing::Test {
 protected:
  // Writes the PDF of a job on letter paper and returns its path.
  std::string Pdf(const std::string& pcl) {
    PageOptions options;
    options.paper = PaperChoice::Letter;
    std::string bytes, error;
    EXPECT_TRUE(RenderPclToPdf(pcl, options, bytes, error)) << error;
    const std::string path = (scratch.path / ("job" + std::to_string(++jobs) + ".pdf")).string();
    test::WriteFile(path, bytes);
    return path;
  }
  test::ScratchDir scratch{"page_pdf"};
  int jobs = 0;
};

// pdffonts lists one font for text of one face, whatever characters it
// holds: plain ASCII, accented letters, or a character outside the simple
// encoding beside them; the text still reads back.
TEST_F(PagePdfTest, EachFontIsEmbeddedOnce) {
  const struct {
    const char* name;
    std::string row;
    const char* text;
  } cases[] = {
      {"ASCII", "Total 12.50", "Total 12.50"},
      {"accented letters", "Caf\x82 M\x81ller", "Café Müller"},
      // Roman-8 has no peseta sign: the laser prints its nearest, P.
      {"a peseta sign beside them", "Caf\x82 12 \x9E", "Café 12 P"},
  };
  for (const auto& c : cases) {
    const std::string pdf = Pdf(LaserJob({c.row, "", "More text"}));
    const std::string fonts = test::RunTool("pdffonts '" + pdf + "'");
    int listed = 0;
    for (size_t at = fonts.find('\n'); at != std::string::npos; at = fonts.find('\n', at + 1)) ++listed;
    EXPECT_EQ(listed, 3) << c.name << ": two heading lines and one font\n" << fonts;
    // The laser's Courier is a regular face: URW's Courier, not a bold one.
    if (c.name == std::string("ASCII")) {
      EXPECT_NE(fonts.find("NimbusMonoPS-Regular"), std::string::npos) << fonts;
    }
    EXPECT_NE(test::RunTool("pdftotext '" + pdf + "' -").find(c.text), std::string::npos) << c.name;
  }
}

// The notice of rows in the printer's margin names them in runs, on the
// paper they print on.
TEST(MarginNoticeTest, RowsInRuns) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 125; ++r) rows.push_back("Row " + std::to_string(r));
  PaperSize letter;
  ASSERT_TRUE(PclPaperByName("letter", letter));
  EXPECT_EQ(MarginNotice(InterpretPcl(LaserJob(rows), letter, false)),
            "Rows 63 to 64 fall into the printer's margin on Letter");
  // In landscape the page breaks twice; a blank row has no ink.
  rows[47] = "";
  EXPECT_EQ(MarginNotice(InterpretPcl(LaserJob(rows, 1, "&l66P"), letter, false)),
            "Rows 49 and 99 to 100 fall into the printer's margin on Letter");
  rows.resize(64);
  rows[62] = "";
  EXPECT_EQ(MarginNotice(InterpretPcl(LaserJob(rows), letter, false)),
            "Row 64 falls into the printer's margin on Letter");
  EXPECT_EQ(MarginNotice(InterpretPcl(LaserJob({"A", "B"}), letter, false)), "");
}

}  // namespace
