// The outline font: glyph metrics, shapes and the character map come from
// the real font at size 1, unhinted, so that the outlines scale exactly.
#include "print/outline_font.h"

#include <string>

#include "console/cp437.h"

namespace {

// The key under which an outline face keeps its real face.
const cairo_user_data_key_t kRealFaceKey{};

// The real face behind an outline font.
cairo_font_face_t* RealFace(cairo_scaled_font_t* scaled) {
  return static_cast<cairo_font_face_t*>(
      cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(scaled), &kRealFaceKey));
}

// Sets the context to the real face at size 1 with no hinting.
void UseRealFace(cairo_scaled_font_t* scaled, cairo_t* cr) {
  cairo_set_font_face(cr, RealFace(scaled));
  cairo_set_font_size(cr, 1);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// The outline font's extents: those of the real font.
cairo_status_t InitOutline(cairo_scaled_font_t* scaled, cairo_t* cr,
                           cairo_font_extents_t* extents) {
  UseRealFace(scaled, cr);
  cairo_font_extents(cr, extents);
  return cairo_status(cr);
}

// Draws one glyph as the real font's filled outline.
cairo_status_t RenderOutline(cairo_scaled_font_t* scaled, unsigned long glyph, cairo_t* cr,
                             cairo_text_extents_t* extents) {
  UseRealFace(scaled, cr);
  cairo_glyph_t g{glyph, 0, 0};
  cairo_glyph_extents(cr, &g, 1, extents);
  cairo_glyph_path(cr, &g, 1);
  cairo_fill(cr);
  return cairo_status(cr);
}

// The real font's glyph of a character.
cairo_status_t OutlineGlyph(cairo_scaled_font_t* scaled, unsigned long unicode,
                            unsigned long* glyphIndex) {
  cairo_matrix_t size, ctm;
  cairo_matrix_init_identity(&size);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_t* real = cairo_scaled_font_create(RealFace(scaled), &size, &ctm, options);
  cairo_font_options_destroy(options);
  std::string utf8;
  AppendUtf8(utf8, static_cast<char32_t>(unicode));
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  *glyphIndex = 0;
  if (cairo_scaled_font_text_to_glyphs(real, 0, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       &glyphs, &count, nullptr, nullptr,
                                       nullptr) == CAIRO_STATUS_SUCCESS &&
      count > 0)
    *glyphIndex = glyphs[0].index;
  cairo_glyph_free(glyphs);
  const cairo_status_t status = cairo_scaled_font_status(real);
  cairo_scaled_font_destroy(real);
  return status;
}

// Drops the outline face's reference to the real face.
void ReleaseRealFace(void* face) { cairo_font_face_destroy(static_cast<cairo_font_face_t*>(face)); }

}  // namespace

cairo_font_face_t* OutlineFontFace(cairo_font_face_t* real) {
  cairo_font_face_t* face = cairo_user_font_face_create();
  cairo_user_font_face_set_init_func(face, InitOutline);
  cairo_user_font_face_set_render_glyph_func(face, RenderOutline);
  cairo_user_font_face_set_unicode_to_glyph_func(face, OutlineGlyph);
  if (cairo_font_face_set_user_data(face, &kRealFaceKey, cairo_font_face_reference(real),
                                    ReleaseRealFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(real);
    cairo_font_face_destroy(face);
    return nullptr;
  }
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  return face;
}

// Printable ASCII, Latin-1 from 0xA1 but the soft hyphen, and the 27
// characters the encoding puts at 0x80 to 0x9F.
bool InSimpleEncoding(char32_t c) {
  static constexpr char32_t kHigh[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                       0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                       0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF && c != 0xAD)) return true;
  for (char32_t h : kHigh)
    if (h == c) return true;
  return false;
}
