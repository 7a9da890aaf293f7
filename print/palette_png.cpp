// Palette PNG files through libpng.
#include "print/palette_png.h"

#include <png.h>

#include <vector>

namespace {

// libpng's error report: back to WritePalettePng without printing anything.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// libpng's warnings are not shown.
void PngWarning(png_structp, png_const_charp) {}

// Writes 8-bit palette rows as a PNG file to the open `file`; false on
// failure. Nothing here needs unwinding when libpng jumps back.
bool WritePngRows(FILE* file, int width, int height, png_bytep* rows, png_colorp palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// The rows and the palette in libpng's form, then the file.
bool WritePalettePng(std::FILE* file, int width, int height, const uint8_t* pixels,
                     const std::array<uint32_t, 16>& palette) {
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width);
  std::array<png_color, 16> colours{};
  for (int i = 0; i < 16; ++i)
    colours[i] = {static_cast<png_byte>(palette[i] >> 16), static_cast<png_byte>(palette[i] >> 8),
                  static_cast<png_byte>(palette[i])};
  return WritePngRows(file, width, height, rows.data(), colours.data());
}
