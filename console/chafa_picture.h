// A picture as terminal bytes through libchafa: sixels, kitty graphics or
// coloured block symbols. Part of the renderer module (loaded when a
// picture is first shown); the program reaches it through the module's
// loader (print/render_module.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/terminal_backend.h"

// The symbols a picture of symbols is drawn with: Blocks the block
// symbols (the half and full blocks only on the Linux console), or one of
// the finer sets.
enum class PictureSymbolSet { Blocks, Ascii, HalfBlocks, Braille, Sextants, Octants };

// The terminal bytes of an RGBA picture of w x h pixels shown in `mode` on
// canvasCols x canvasRows cells of cellWidth x cellHeight pixels, each row
// of symbols ending in CR LF. `twoTone` shows a black and white picture in
// the terminal's own foreground and background, reversed where that fits,
// so that each symbol is sharp. Empty when the renderer module is missing.
std::string TerminalPictureBytes(const std::vector<uint8_t>& rgba, int w, int h, GraphicsMode mode,
                                 int canvasCols, int canvasRows, int cellWidth, int cellHeight,
                                 PictureSymbolSet symbols = PictureSymbolSet::Blocks,
                                 bool twoTone = false);
// Whether the picture library has the octant symbols (false when the
// renderer module is missing).
bool PictureOctantsAvailable();
