// PNG files of grey pictures with libpng, written into memory.
#include "print/grey_png.h"

#include <png.h>

#include <cmath>

namespace {

constexpr double kMetresPerInch = 0.0254;

// The 8 x 8 ordered (Bayer) pattern: a grey with k of 64 dots black blackens
// the cells numbered below k.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// libpng's errors jump back to the caller with the message kept.
void PngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

// libpng's warnings are not shown.
void PngWarning(png_structp, png_const_charp) {}

// Appends what libpng writes to the string behind its io pointer.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                        length);
}

// libpng's flush has nothing to do in memory.
void FlushPng(png_structp) {}

// Whether the dot at x, y of a grey prints black in the ordered pattern.
bool BlackDot(uint8_t grey, int x, int y) {
  const int black = static_cast<int>(std::lround((255 - grey) * 64 / 255.0));
  return kBayer[y % 8][x % 8] < black;
}

// The rows of the picture as PNG rows: grey bytes, or bits (1 white).
std::vector<std::vector<png_byte>> PngRows(const GreyImage& image, bool mono) {
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* grey = image.pixels.data() + static_cast<size_t>(y) * image.width;
    if (!mono) {
      rows[y].assign(grey, grey + image.width);
      continue;
    }
    rows[y].assign(static_cast<size_t>(image.width + 7) / 8, 0);
    for (int x = 0; x < image.width; ++x)
      if (!BlackDot(grey[x], x, y)) rows[y][x / 8] |= static_cast<png_byte>(0x80 >> (x % 8));
  }
  return rows;
}

}  // namespace

bool EncodeGreyPng(const GreyImage& image, double dpi, bool mono, std::string& png,
                   std::string& error) {
  png.clear();
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    error = "No picture to write";
    return false;
  }
  std::vector<std::vector<png_byte>> rows = PngRows(image, mono);
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  std::string bytes, message = "PNG encoding failed";
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, PngError, PngWarning);
  if (!writer) {
    error = message;
    return false;
  }
  png_infop info = png_create_info_struct(writer);
  // Nothing here needs unwinding when libpng jumps back.
  if (!info || setjmp(png_jmpbuf(writer))) {
    png_destroy_write_struct(&writer, info ? &info : nullptr);
    error = message;
    return false;
  }
  png_set_write_fn(writer, &bytes, AppendPng, FlushPng);
  png_set_IHDR(writer, info, image.width, image.height, mono ? 1 : 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / kMetresPerInch));
  png_set_pHYs(writer, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(writer, info);
  png_write_image(writer, pointers.data());
  png_write_end(writer, nullptr);
  png_destroy_write_struct(&writer, &info);
  png = std::move(bytes);
  return true;
}
