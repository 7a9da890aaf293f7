// The renderer module: the drawing of printed pages with cairo (PDF, PNG,
// RGB pictures, print/pdf_render.h), terminal pictures with chafa
// (console/chafa_picture.h) and palette PNG files (print/palette_png.h)
// live in a shared module that is loaded with dlopen the first time one of
// them is used, so that a program that never draws a page or a picture
// does not load cairo, fontconfig, GLib, chafa, libpng or zlib. The fields
// of a fillable PDF with qpdf (print/pdf_form.h) are a second module of
// their own, loaded only when a fillable PDF is made or read, since qpdf
// alone costs more memory than cairo.
// The functions of those headers are defined here as calls through the
// module's table; when the module cannot be loaded they fail with
// RenderModuleError's message instead.
#pragma once

#include <cstddef>
#include <string>

#include "console/chafa_picture.h"
#include "print/palette_png.h"
#include "print/pdf_form.h"
#include "print/pdf_render.h"

// The module's file name; it is looked for beside the program and in the
// program's libexec/cobalt-k directory (bin/../libexec/cobalt-k).
constexpr const char* kRenderModuleName = "cobalt-k-render.so";
// The name of the module's one exported function, which returns its table.
constexpr const char* kRenderModuleEntry = "cobalt_k_render_functions";
// Changes whenever the table or a type it passes changes.
constexpr int kRenderModuleVersion = 2;

// The module's functions, one for each function it provides.
struct RenderFunctions {
  int version = kRenderModuleVersion;
  size_t size = sizeof(RenderFunctions);
  decltype(&PclPages) pclPages;
  decltype(&RenderPclToPdf) renderPclToPdf;
  decltype(&RenderPagesToPdf) renderPagesToPdf;
  decltype(&RenderPclToPng) renderPclToPng;
  decltype(&RenderPagesToPng) renderPagesToPng;
  decltype(&DrawPageRgb) drawPageRgb;
  decltype(&DrawPageRgbFit) drawPageRgbFit;
  decltype(&PngPageFileName) pngPageFileName;
  decltype(&StartPdfStream) startPdfStream;
  decltype(&AddPdfPages) addPdfPages;
  decltype(&FinishPdfStream) finishPdfStream;
  decltype(&TerminalPictureBytes) terminalPictureBytes;
  decltype(&PictureOctantsAvailable) pictureOctantsAvailable;
  decltype(&WritePalettePng) writePalettePng;
};

// The fillable-PDF module's file name, entry and functions.
constexpr const char* kPdfFormModuleName = "cobalt-k-pdfform.so";
constexpr const char* kPdfFormModuleEntry = "cobalt_k_pdf_form_functions";
struct PdfFormFunctions {
  int version = kRenderModuleVersion;
  size_t size = sizeof(PdfFormFunctions);
  decltype(&AddPdfFormFields) addPdfFormFields;
  decltype(&ReadPdfFormValues) readPdfFormValues;
};

// The module's table, loaded now if it is not yet; nullptr when the module
// cannot be loaded (RenderModuleError says why).
const RenderFunctions* RenderModule();
// Why the module could not be loaded, as a message for the user; empty when
// it is loaded or not yet asked for.
const std::string& RenderModuleError();
// Test hook: load the module from `path`, and the fillable-PDF module from
// the same directory, from now on ("" looks for them beside the program
// again), at the next use.
void SetRenderModulePathForTest(const std::string& path);
