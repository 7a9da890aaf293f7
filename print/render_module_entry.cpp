// The renderer module's entry: the table of its functions, the one symbol
// the module exports (everything else in it is hidden).
#include "print/render_module.h"

// The table the program's loader asks for.
extern "C" __attribute__((visibility("default"))) const RenderFunctions* cobalt_k_render_functions() {
  static const RenderFunctions table = {
      kRenderModuleVersion, sizeof(RenderFunctions), &PclPages, &RenderPclToPdf,
      &RenderPagesToPdf,    &RenderPclToPng,         &RenderPagesToPng, &DrawPageRgb,
      &DrawPageRgbFit,      &PngPageFileName,        &StartPdfStream,   &AddPdfPages,
      &FinishPdfStream,     &TerminalPictureBytes,   &PictureOctantsAvailable,
      &WritePalettePng,
  };
  return &table;
}
