// AcroForm fields on a drawn PDF, with qpdf: a fillable PDF is the flat
// page that cairo draws with a text field over each field's cells, and the
// values of a filled one are read back by their field names.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One text field of a fillable PDF.
struct PdfTextField {
  std::string name;                      // UTF-8, unique in the file
  int page = 0;                          // 0-based page index
  double left = 0, bottom = 0, right = 0, top = 0;  // PDF points from the page's lower left
  int maxLength = 0;
  bool rightAligned = false;
  bool readOnly = false;
  std::string value;                     // UTF-8; the initial value
  std::string keystrokeScript;           // JavaScript run on each keystroke, or empty
  std::string calculateScript;           // JavaScript that calculates the value, or empty
};

// What marks a fillable PDF as made from one form.
struct PdfFormIdentity {
  std::string formName;     // the form file's name (UTF-8)
  std::string fingerprint;  // of the form's field layout
};

// Everything the fields of a fillable PDF carry besides the page.
struct PdfFormFields {
  std::vector<PdfTextField> fields;     // in tab order
  std::vector<size_t> calculationOrder; // indexes of the calculated fields, in order
  std::string documentScript;           // document-level JavaScript, or empty
  PdfFormIdentity identity;
  double fontSize = 12;                 // Courier, as the page text
};

// Adds the fields to the PDF `flatPdf` (their widgets with appearance
// streams, so that a reader without scripting shows them); false with
// `error` when the PDF cannot be read or written.
bool AddPdfFormFields(const std::string& flatPdf, const PdfFormFields& form, std::string& pdf,
                      std::string& error);

// The fields' values of a filled PDF and the identity it carries (empty
// when it has none). False with `error` when the file is no PDF.
bool ReadPdfFormValues(const std::string& path, PdfFormIdentity& identity,
                       std::vector<std::pair<std::string, std::string>>& values,
                       std::string& error);
