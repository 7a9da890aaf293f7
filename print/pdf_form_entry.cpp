// The fillable-PDF module's entry: the table of its functions, the one
// symbol the module exports (everything else in it is hidden).
#include "print/render_module.h"

// The table the program's loader asks for.
extern "C" __attribute__((visibility("default"))) const PdfFormFunctions* cobalt_k_pdf_form_functions() {
  static const PdfFormFunctions table = {kRenderModuleVersion, sizeof(PdfFormFunctions),
                                         &AddPdfFormFields, &ReadPdfFormValues};
  return &table;
}
