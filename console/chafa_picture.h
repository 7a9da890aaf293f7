// A picture as terminal bytes through libchafa: sixels, kitty graphics or
// coloured block symbols. Part of the renderer module (loaded when a
// picture is first shown); the program reaches it through the module's
// loader (print/render_module.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/terminal_backend.h"

// The terminal bytes of an RGBA picture of w x h pixels shown in `mode` on
// canvasCols x canvasRows cells of cellWidth x cellHeight pixels, each row
// of symbols ending in CR LF. Empty when the renderer module is missing.
std::string TerminalPictureBytes(const std::vector<uint8_t>& rgba, int w, int h, GraphicsMode mode,
                                 int canvasCols, int canvasRows, int cellWidth, int cellHeight);
