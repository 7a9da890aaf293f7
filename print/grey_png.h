// Grey pictures of printed pages and their PNG files: 8-bit grey, or one
// bit a pixel with shades as an ordered dot pattern, with the resolution
// recorded in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A grey picture: `width` x `height` bytes, row by row, 0 black, 255 white.
struct GreyImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// The PNG file of a grey picture at `dpi` (its pHYs chunk says so): 8-bit
// grey, or with `mono` black and white, each grey as the share of black dots
// of an 8 x 8 ordered pattern. False with `error` when libpng fails.
bool EncodeGreyPng(const GreyImage& image, double dpi, bool mono, std::string& png,
                   std::string& error);
