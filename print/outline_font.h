// A font drawn as glyph outlines: a cairo user font over an outline font,
// which a PDF embeds as one Type 3 font whatever characters it holds (cairo
// embeds an outline font twice, once for the characters of its simple
// encoding and once more for all others, when a document has both).
#pragma once

#include <cairo.h>

// A face that draws the glyphs of `real` as filled outlines; it keeps its
// own reference to `real`. Null when cairo cannot make it.
cairo_font_face_t* OutlineFontFace(cairo_font_face_t* real);

// Whether cairo's PDF output keeps a character in an outline font's simple
// (WinAnsi) encoding, rather than in the second, composite copy.
bool InSimpleEncoding(char32_t c);
