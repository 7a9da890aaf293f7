// A fillable PDF of a form: the PDF kind's page of the design with a text
// field over each field a user types into and a calculated, read-only field
// over each formula's result cell; and the check that a filled PDF was made
// from a form's present layout.
#pragma once

#include <string>
#include <vector>

#include "model/data_file.h"
#include "model/fill_record.h"
#include "model/form.h"
#include "print/pdf_page.h"
#include "print/print_core.h"

// What a fillable PDF is made from.
struct FillablePdfJob {
  const FormData& design;          // the form as designed; it is not changed
  FillSettings fill;               // stamp codes, the date and time stamped, the options
  PrintSettings settings;          // landscape and page length as for the PDF kind
  const PrinterCodes& printerCodes;
  std::string pictureDir;
  PageOptions pages;
  std::string formName;            // the form file's name (UTF-8), kept in the PDF
};

// A fillable PDF and the sequence number it was stamped with.
struct FillablePdf {
  std::string bytes;
  bool numbered = false;  // the form has a sequence-number stamp
  std::string sequence;   // the number stamped (the one the stored form continues from)
  std::vector<std::string> fieldNames;   // of the fields a reader types into, in tab order
  std::vector<std::string> resultNames;  // of the calculated fields, in calculation order
};

// Makes the fillable PDF of the job; false with `error` when it cannot.
bool MakeFillablePdf(const FillablePdfJob& job, FillablePdf& pdf, std::string& error);

// The fingerprint of a form's field layout (names, places, widths, kinds).
std::string LayoutFingerprint(const std::vector<DataField>& fields);
