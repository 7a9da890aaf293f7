// Pictures as terminal bytes through libchafa, with the terminal's
// sequences from chafa's terminal database.
#include "console/chafa_picture.h"

#include <chafa.h>

#include <cstdlib>
#include <string_view>

namespace {

// The chafa symbol tags of a picture symbol set.
int SymbolTags(PictureSymbolSet symbols) {
  switch (symbols) {
    case PictureSymbolSet::Ascii: return CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_ASCII;
    case PictureSymbolSet::HalfBlocks:
      return CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SOLID;
    case PictureSymbolSet::Braille:
      return CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_BRAILLE | CHAFA_SYMBOL_TAG_HALF |
             CHAFA_SYMBOL_TAG_SOLID;
    case PictureSymbolSet::Sextants:
      return CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SEXTANT | CHAFA_SYMBOL_TAG_HALF |
             CHAFA_SYMBOL_TAG_SOLID;
    case PictureSymbolSet::Octants:
#ifdef CHAFA_VERSION_1_16
      return CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_OCTANT | CHAFA_SYMBOL_TAG_HALF |
             CHAFA_SYMBOL_TAG_SOLID;
#else
      return SymbolTags(PictureSymbolSet::Sextants);
#endif
    case PictureSymbolSet::Blocks: break;
  }
  return 0;
}

}  // namespace

bool PictureOctantsAvailable() {
#ifdef CHAFA_VERSION_1_16
  return true;
#else
  return false;
#endif
}

// Draws the picture on a chafa canvas of the terminal's kind and prints it.
std::string TerminalPictureBytes(const std::vector<uint8_t>& rgba, int w, int h, GraphicsMode mode,
                                 int canvasCols, int canvasRows, int cellWidth, int cellHeight,
                                 PictureSymbolSet symbolSet, bool twoTone) {
  const int symbolTags = SymbolTags(symbolSet);
  ChafaTermDb* db = chafa_term_db_get_default();
  gchar** envp = g_get_environ();
  ChafaTermInfo* info = chafa_term_db_detect(db, envp);
  ChafaCanvasMode colours = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)
                                ? CHAFA_CANVAS_MODE_TRUECOLOR
                            : chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256)
                                ? CHAFA_CANVAS_MODE_INDEXED_240
                                : CHAFA_CANVAS_MODE_INDEXED_16;
  // Picture sequences the entry lacks come from chafa's fallback set.
  ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
  chafa_term_info_supplement(info, fallback);

  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, canvasCols, canvasRows);
  chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
  ChafaSymbolMap* symbols = nullptr;
  if (mode == GraphicsMode::Sixel) {
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
  } else if (mode == GraphicsMode::Kitty) {
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY);
  } else {
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_canvas_mode(config, twoTone ? CHAFA_CANVAS_MODE_FGBG_BGFG : colours);
    if (twoTone) {
      chafa_canvas_config_set_fg_color(config, 0xFFFFFF);
      chafa_canvas_config_set_bg_color(config, 0x000000);
    }
    symbols = chafa_symbol_map_new();
    // The Linux console's font has the half and full blocks but not the
    // finer eighths and quadrants.
    const char* term = std::getenv("TERM");
    bool linuxConsole = term && std::string_view(term).substr(0, 5) == "linux";
    int tags = symbolTags ? symbolTags
                          : CHAFA_SYMBOL_TAG_SPACE | (linuxConsole
                                                          ? CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SOLID
                                                          : CHAFA_SYMBOL_TAG_BLOCK);
    chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(tags));
    chafa_canvas_config_set_symbol_map(config, symbols);
  }
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), w, h, w * 4);

  GString* printed = chafa_canvas_print(canvas, info);
  // Rows of symbols end in a line feed; the terminal's output is raw, so
  // each needs a carriage return too.
  std::string bytes;
  bytes.reserve(printed->len + static_cast<size_t>(canvasRows));
  for (gsize i = 0; i < printed->len; ++i) {
    if (printed->str[i] == '\n') bytes += '\r';
    bytes += printed->str[i];
  }

  g_string_free(printed, TRUE);
  chafa_term_info_unref(fallback);
  chafa_term_info_unref(info);
  g_strfreev(envp);
  chafa_canvas_unref(canvas);
  if (symbols) chafa_symbol_map_unref(symbols);
  chafa_canvas_config_unref(config);
  return bytes;
}
