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
  const std::string named = WithDefaultExtension(name);
  // What was remembered of the old file says nothing about another one.
  if (named != form.FormFileName || path != form.FormPath) form.DiskStamp = FileStamp{};
  form.FormFileName = named;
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

// Writes the open form to `disk` through the safe save (its failures go to
// the error trap); the title then shows the file as it is spelled on disk (an
// existing file in another case keeps its spelling) and its stamp is kept.
void WriteOpenForm(const std::string& disk) {
  ValidateSequenceNumber();
  if (WriteFileSafely(disk, FormFileBytes())) form.FormChanged = form.FillOutTyped = false;
  form.FormFileName = DiskSpelling(disk);
  RememberDiskStamp();
  WriteTitleRow();
}

// F2's prompts, questions and save; true when the form was written.
bool PromptAndSave() {
  for (;;) {
    if (!PromptForName(1)) return false;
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
    WriteOpenForm(disk);
    return true;
  }
}

// Whether Ctrl-S may write the open form without a question: it has a name,
// was not filled out, and its file is still the form file it was at the last
// load or save, in a directory that exists, reached by no stranger's link.
bool QuickSaveAllowed() {
  if (form.FormFileName.empty() || form.FilledOut || !DiskFileUnchanged()) return false;
  const std::string disk = OpenFormDiskPath();
  return SaveDirectoryExists(disk) && !SaveTarget(disk).empty();
}

}  // namespace

void SaveCommand() { PromptAndSave(); }

void QuickSaveCommand() {
  bool saved = false;
  if (QuickSaveAllowed()) {
    WriteOpenForm(OpenFormDiskPath());
    saved = true;
  } else {
    saved = PromptAndSave();
  }
  if (saved) ShowCommandLineMessage("Saved " + DiskNameToCp437(form.FormFileName));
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
    // Taken before the read: a change in between makes Ctrl-S ask.
    const FileStamp stamp = StampOf(ExistingPathIgnoringCase(disk));
    if (!ReadWholeFile(disk, bytes)) return;
    form.DiskStamp = stamp;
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
  form.DiskStamp = FileStamp{};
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
