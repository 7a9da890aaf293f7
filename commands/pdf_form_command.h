// A form others can fill in: the open form's fillable PDF (F6's "PDF form
// (fillable)" and --printer pdf-form), and the values of filled PDFs read
// back into a data file (--collect).
#pragma once

#include <string>
#include <vector>

#include "model/form_lock.h"
#include "print/pdf_page.h"
#include "print/print_core.h"

// The fillable PDF's file name in the current directory: FORMNAME-form.pdf.
std::string PdfFormFileName();

// Makes the open form's fillable PDF (date, time and the next sequence
// number stamped) on the paper of `pages` with the landscape choice of
// `settings`, and hands it to `target` as the page kinds' output goes
// ("-", "|command", a file written whole). The number is issued under the
// form file's lock (`wait` is called while another run holds it), and once
// the PDF is delivered the open form's sequence number is the one stamped
// and the stored header is rewritten, as printing does. False with `error`
// when nothing was written or the number could not be kept.
bool WriteOpenFormPdf(const PrintSettings& settings, const PageOptions& pages,
                      const std::string& target, const LockWait& wait, std::string& error);

// Reads the values of filled PDFs made from the open form's fillable PDF
// and makes them a CSV data file: a header row of the field names, then a
// row for each PDF, in fill-out order. A PDF of another form or of another
// layout of this one, and a value a data file could not hold, refuse the
// whole run: false with `error` naming the PDF.
bool CollectFilledPdfs(const std::vector<std::string>& paths, std::string& csv, std::string& error);
