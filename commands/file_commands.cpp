// The file commands: save (F2), load (F4) and new form (F7), with their
// name prompt, replace question and size dialog.
#include "commands/file_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "commands/screen_frame.h"
#include "console/cp437.h"
#include "console/system.h"
#include "dialogs/catalogue.h"
#include "dialogs/file_select.h"
#include "model/calculate.h"
#include "model/editor_state.h"
#include "model/error_trap.h"
#include "model/file_io.h"
#include "model/form.h"
#include "model/form_file.h"
#include "model/settings.h"

namespace {

constexpr const char kRadioMark[] = "\x07";

// Dialog numbers of the catalogue used here.
constexpr int kDialogReplace = 922, kDialogFilledOut = 8, kDialogSize = 14, kDialogBadSize = 15,
              kDialogNoDirectory = 913;
constexpr int kAccessError = 70;  // the error trap's "permission denied"


// The name prompt: true with the edited name and path in the form's file
// identity, false when cancelled.
bool PromptForName(int variant) {
  std::string name = form.FormFileName, path = form.FormPath;
  FileNamePrompt(variant, ed.FormExtension, name, path);
  if (variant == -27) return false;
  form.FormFileName = WithDefaultExtension(name);
  form.FormPath = path;
  WriteTitleRow();
  return true;
}

// Whether the directory a save would write into exists (a mistyped one is
// asked for again instead of ending the program).
bool SaveDirectoryExists(const std::string& diskPath) {
  std::string dir, name;
  SplitDirAndName(diskPath, dir, name);
  struct stat st;
  return ::stat(ExistingPathIgnoringCase(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Tells that the directory typed in the save prompt does not exist.
void NoSuchDirectory(const std::string& path) {
  DialogValues values(6);
  values[1] = path.empty() ? " The current drive/directory." : DiskNameToCp437(path);
  int number = kDialogNoDirectory;
  ShowDialog(number, values);
}

// The file name part of a path, as it is spelled on disk.
std::string DiskSpelling(const std::string& diskPath) {
  std::string dir, name;
  SplitDirAndName(ExistingPathIgnoringCase(diskPath), dir, name);
  return name;
}

}  // namespace

void SaveCommand() {
  for (;;) {
    if (!PromptForName(1)) return;
    if (form.FormFileName.empty()) continue;
    const std::string disk = OpenFormDiskPath();
    if (!SaveDirectoryExists(disk)) {
      NoSuchDirectory(form.FormPath);
      continue;
    }
    // A link is followed only when it is the user's own; another user's link
    // is refused with the access error, and Continue asks for a name again.
    const std::string target = SaveTarget(disk);
    if (target.empty()) {
      ErrorTrap(kAccessError);
      continue;
    }
    if (FileExists(disk)) {
      if (form.FilledOut) {
        AskDialog(kDialogFilledOut);
        continue;
      }
      DialogValues values(6);
      if (target != ExistingPathIgnoringCase(disk)) values[1] = DiskNameToCp437(target);
      int number = kDialogReplace;
      ShowDialog(number, values);
      if (number != 1) continue;
    }
    ValidateSequenceNumber();
    if (WriteFileSafely(disk, FormFileBytes())) form.FormChanged = form.FillOutTyped = false;
    // The title shows the name as the file is spelled on disk (an existing
    // file in another case keeps its spelling).
    form.FormFileName = DiskSpelling(disk);
    WriteTitleRow();
    return;
  }
}

void LoadCommand() {
  for (;;) {
    if (!PromptForName(-1)) return;
    const std::string disk = OpenFormDiskPath();
    if (!FileExists(disk)) {
      FileNotFound(DiskNameToCp437(form.FormFileName), DiskNameToCp437(form.FormPath));
      continue;
    }
    std::string bytes;
    if (!ReadWholeFile(disk, bytes)) return;
    // The title shows the file as it is spelled on disk.
    form.FormFileName = DiskSpelling(disk);
    WriteTitleRow();
    if (!LoadFormBytes(bytes)) ErrorBeep();
    return;
  }
}

void NewFormCommand() {
  static const int kPresetRows[] = {60, 80, 60, 46, 46};
  static const int kPresetCols[] = {80, 80, 132, 105, 135};
  DialogValues values;
  int rows = 0, cols = 0;
  for (;;) {
    int number = kDialogSize;
    ShowDialog(number, values);
    if (number == -1) {
      WriteTitleRow();
      return;
    }
    values.resize(std::max<size_t>(values.size(), 14));
    const std::string ownRows = TrimSpacesAndNuls(values[12]), ownCols = TrimSpacesAndNuls(values[13]);
    if (!ownRows.empty() || !ownCols.empty()) {
      double r = LeadingNumber(ownRows), c = LeadingNumber(ownCols);
      if (r < 25 || r > 125 || c < 80 || c > 200) {
        AskDialog(kDialogBadSize);
        continue;
      }
      form.SizeCode = 6;
      rows = static_cast<int>(std::floor(r + 0.5));
      cols = static_cast<int>(std::floor(c + 0.5));
    } else {
      form.SizeCode = 1;
      for (int k = 0; k < 5; ++k)
        if (values[4 + k] == kRadioMark) {
          form.SizeCode = k + 1;
          break;
        }
      rows = kPresetRows[form.SizeCode - 1];
      cols = kPresetCols[form.SizeCode - 1];
    }
    break;
  }
  form.FormFileName.clear();
  ResetCursor();
  ForgetPreviousForm();
  form.FormChanged = false;
  form.FormRows = rows;
  form.FormCols = cols;
  ResetWindowHeight();
  form.Header.reserved9 = 0;
  form.Header.reserved31.fill(0);
  form.Header.reserved41.fill(0);
  form.Header.extension1Reserved.fill(0);
  form.Header.extension2.fill(0);
  ValidateSequenceNumber();
  ResetForm();
  form.FormulaCount = 0;
  BlankGridOutsideForm();
  form.FilledOut = false;
  WriteTitleRow();
}
