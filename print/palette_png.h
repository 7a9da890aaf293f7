// Indexed-colour PNG files (libpng), as the preview writes its picture.
// Part of the renderer module (print/render_module.h), so that libpng and
// zlib are loaded only when a picture is written.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

// Writes `height` rows of `width` palette indexes (0..15, row by row) as an
// 8-bit palette PNG with the 16 RGB colours of `palette` to the open `file`;
// false on failure (also when the renderer module is missing).
bool WritePalettePng(std::FILE* file, int width, int height, const uint8_t* pixels,
                     const std::array<uint32_t, 16>& palette);
