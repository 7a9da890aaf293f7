// The form-file and formula functions applied to the open form and the
// user's settings: what the editor and the commands call.
#include <algorithm>

#include "console/system.h"
#include "model/calculate.h"
#include "model/editor_state.h"
#include "model/file_io.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/program_state.h"
#include "model/settings.h"
#include "model/text_file.h"

TextFileNote LastTextFileNote;

// The bytes a save of the open form writes; its sequence number validated.
std::string FormFileBytes() {
  ValidateSequenceNumber();
  return FormFileBytes(form);
}

// Loads bytes into the open form, the cursor on its first cell and the
// window fitted to it.
bool LoadFormBytes(const std::string& bytes) {
  ResetCursor();
  ForgetPreviousForm();
  const bool loaded = LoadFormBytes(form, bytes, LastTextFileNote);
  ResetWindowHeight();
  return loaded;
}

// The name with the form extension of the settings when it has no ".".
std::string WithDefaultExtension(const std::string& name) {
  return WithDefaultExtension(name, ed.FormExtension);
}

// The open form's file as a file-system path.
std::string OpenFormDiskPath() { return FormFileDiskPath(form); }

// Forgets what undo could restore of the previous form (its last command
// and size) and the typed data of its fill-out.
void ForgetPreviousForm() {
  // Undo and repeat have nothing to act on in a form just loaded or made.
  ed.LastCommand = 0;
  ed.SavedSizeRows = ed.SavedSizeCols = 0;
  form.FillOutTyped = false;
}

// Blanks the open form's grids outside the rows and columns it covers.
void BlankGridOutsideForm() { BlankGridOutsideForm(form); }

// Remembers the stamp of the open form's file.
void RememberDiskStamp() { RememberDiskStamp(form); }

// Whether the open form's file is unchanged since the last load or save.
bool DiskFileUnchanged() { return DiskFileUnchanged(form); }

// Loads a form or text file as the open form, trying the default extension
// when the name has none and no file has it as written.
bool LoadFormFromPath(const std::string& path) {
  if (path.empty()) return false;
  std::string file = path;
  std::replace(file.begin(), file.end(), '\\', '/');
  const size_t slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? "" : file.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (name.empty()) return false;
  if (!FileExists(FormDiskPath(dir, name)) && FileExists(FormDiskPath(dir, WithDefaultExtension(name))))
    name = WithDefaultExtension(name);
  std::string bytes;
  // The stamp is taken before the read: a change in between makes the next
  // quick save ask rather than overwrite it.
  const FileStamp stamp = StampOf(ExistingPathIgnoringCase(FormDiskPath(dir, name)));
  if (!FileExists(FormDiskPath(dir, name)) || !ReadWholeFile(FormDiskPath(dir, name), bytes))
    return false;
  std::string diskDir, diskName;
  SplitDirAndName(FormDiskPath(dir, name), diskDir, diskName);
  form.FormFileName = diskName;
  form.FormPath = dir;
  form.DiskStamp = stamp;
  if (LoadFormBytes(bytes)) return true;
  ErrorBeep();
  return false;
}

// The open form's formulas; one error beep for each result not placed.
void CalculateFormulas() {
  for (int n = CalculateFormulas(form, Config); n > 0; --n) ErrorBeep();
}

// The result text with the user's thousands-separator option.
std::string FormatResult(double value, char format, int decimals, int width) {
  return FormatResult(value, format, decimals, width, Config.ThousandsSeparator, Config.office);
}
