// The JavaScript of a fillable PDF: a document-level copy of the form's
// calculation (the grid rows the formulas read, the fields typed into them,
// the formulas and the result layout), the calculation script of each
// result field and the keystroke filter of numbers-only fields.
#pragma once

#include <string>
#include <vector>

#include "model/form.h"
#include "model/settings.h"

// A field as the script stores a typed value into the grid.
struct ScriptField {
  std::string name;  // the PDF field's name (UTF-8)
  int row = 0, col = 0, width = 0;
  bool rightJustified = false;
};

// A formula's result field.
struct ScriptResult {
  int formula = 0;  // 1-based slot of the formula table
};

// The document-level script: `grid` holds the form as fill-out leaves it
// with every field empty (the rows the formulas read are copied), `fields`
// the fields a reader types into, `config` the result options. It defines
// cobaltResult(doc, n), the text of formula n's result cell after the
// calculation of every formula from the fields' values.
std::string CalculationScript(const FormData& grid, const std::vector<ScriptField>& fields,
                              const ConfigRecord& config);
// The calculation script of the result field of formula `formula`.
std::string ResultScript(int formula);
// The keystroke filter of a numbers-only field: only what fill-out takes
// there can be typed.
std::string NumbersOnlyKeystrokeScript();
