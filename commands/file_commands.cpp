// The file commands: save (F2), load (F4) and new form (F7), with their
// name prompt, replace question and size dialog.
#include "commands/file_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "commands/number_lock.h"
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
#include "model/form_lock.h"
#include "model/program_state.h"
#include "model/settings.h"

namespace {

constexpr const char kRadioMark[] = "\x07";

// Dialog numbers of the catalogue used here.
constexpr int kDialogReplace = 922, kDialogChangedOnDisk = 923, kDialogFilledOut = 8, kDialogSize = 14, kDialogBadSize = 15,
              kDialogNoDirectory = 913, kDialogNotWritable = 914;
constexpr int kAccessError = 70;  // the error trap's "permission denied"


// A name and path typed into the prompt: they become the open form's only
// once the save or load they were typed for has succeeded.
struct TypedName {
  std::string name, path;
};

// The name prompt over `typed`, which keeps what was typed for the next
// round; false when cancelled. The title row still shows the open form.
bool PromptForName(int variant, TypedName& typed) {
  std::string name = typed.name, path = typed.path;
  FileNamePrompt(variant, ed.FormExtension, name, path);
  WriteTitleRow();
  if (variant == key::EscCommand) return false;
  typed.name = WithDefaultExtension(name);
  typed.path = path;
  return true;
}

// The typed name and path of the open form as it stands.
TypedName OpenFormName() { return {form.FormFileName, form.FormPath}; }

// Whether the directory a save would write into exists (a mistyped one is
// asked for again instead of ending the program).
bool SaveDirectoryExists(const std::string& diskPath) {
  std::string dir, name;
  SplitDirAndName(diskPath, dir, name);
  struct stat st;
  return ::stat(ExistingPathIgnoringCase(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the user may make files in the directory a save would write into.
bool SaveDirectoryWritable(const std::string& diskPath) {
  std::string dir, name;
  SplitDirAndName(diskPath, dir, name);
  return ::access(ExistingPathIgnoringCase(dir).c_str(), W_OK) == 0;
}

// Shows a message box about the directory of a save, with its path.
void DirectoryMessage(int number, const std::string& path) {
  DialogValues values(6);
  values[1] = path.empty() ? " The current directory." : DiskNameToCp437(path);
  ShowDialog(number, values);
}

// Tells that the directory typed in the save prompt does not exist.
void NoSuchDirectory(const std::string& path) { DirectoryMessage(kDialogNoDirectory, path); }

// Tells that the user may not write into the directory of a save.
void DirectoryNotWritable(const std::string& path) { DirectoryMessage(kDialogNotWritable, path); }

// The file name part of a path, as it is spelled on disk.
std::string DiskSpelling(const std::string& diskPath) {
  std::string dir, name;
  SplitDirAndName(ExistingPathIgnoringCase(diskPath), dir, name);
  return name;
}

// Writes the open form under `typed` through the safe save (its failures go
// to the error trap); the form then carries that name and path, the title
// shows the file as it is spelled on disk (an existing file in another case
// keeps its spelling) and its stamp is kept. DirectoryRefused, with the
// form's name unchanged, when no file may be made in that directory; GaveUp
// when the user stopped waiting for another run to finish with the file.
enum class SaveResult { Written, DirectoryRefused, GaveUp };
SaveResult WriteOpenForm(const TypedName& typed) {
  const std::string disk = FormDiskPath(typed.path, typed.name);
  ValidateSequenceNumber();
  // The file replaced may be numbering forms in another run: the save waits
  // for its lock and never writes a number lower than the one it holds.
  FormNumberLock lock;
  struct Unlock {
    FormNumberLock& lock;
    ~Unlock() { UnlockFormNumber(lock); }
  } unlock{lock};
  LockOutcome outcome;
  {
    EditorLockWait wait(DiskNameToCp437(DiskSpelling(disk)));
    std::string why;
    outcome = LockFormNumber(disk, false, wait.Function(), lock, why);
  }
  if (outcome == LockOutcome::GaveUp) return SaveResult::GaveUp;
  if (outcome == LockOutcome::Locked && lock.numbered)
    form.Header.SequenceNumber = LargerSequence(form.Header.SequenceNumber, lock.diskNumber);
  bool refused = false;
  const bool whole = WriteFileSafely(disk, FormFileBytes(), &refused);
  if (refused) return SaveResult::DirectoryRefused;
  if (whole) form.FormChanged = form.FillOutTyped = false;
  form.FormPath = typed.path;
  form.FormFileName = DiskSpelling(disk);
  RememberDiskStamp();
  WriteTitleRow();
  return SaveResult::Written;
}

// Whether `diskPath` names the open form's own file.
bool IsOpenFormFile(const std::string& diskPath) {
  if (form.FormFileName.empty()) return false;
  const std::string mine = ExistingPathIgnoringCase(OpenFormDiskPath());
  const std::string other = ExistingPathIgnoringCase(diskPath);
  struct stat a, b;
  if (::stat(mine.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0)
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  return mine == other;
}

// Asks before an existing file is replaced: when it is the open form's own
// file and it changed on disk since the last load or save (another run
// printed from it, say), the question says so and gives its number now;
// otherwise the plain replace question. True on Yes.
bool ReplaceQuestion(const std::string& disk, const std::string& target) {
  if (IsOpenFormFile(disk) && !DiskFileUnchanged()) {
    const std::string number = SequenceOnDisk(disk);
    std::string text = DiskSpelling(disk) + " was changed on disk since you loaded it";
    if (!number.empty()) {
      std::string shown = number;
      shown.erase(shown.find_last_not_of(' ') + 1);
      text += " (sequence number now " + shown + ")";
    }
    return ShowWrapped(kDialogChangedOnDisk, text + ". Replace it?") == 1;
  }
  DialogValues values(6);
  if (target != ExistingPathIgnoringCase(disk)) values[1] = DiskNameToCp437(target);
  int number = kDialogReplace;
  ShowDialog(number, values);
  return number == 1;
}

// F2's prompts, questions and save, starting from `typed`; true when the
// form was written.
bool PromptAndSave(TypedName typed) {
  for (;;) {
    if (!PromptForName(1, typed)) return false;
    if (typed.name.empty()) continue;
    const std::string disk = FormDiskPath(typed.path, typed.name);
    if (!SaveDirectoryExists(disk)) {
      NoSuchDirectory(typed.path);
      continue;
    }
    if (!SaveDirectoryWritable(disk)) {
      DirectoryNotWritable(typed.path);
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
      if (!ReplaceQuestion(disk, target)) continue;
    }
    const SaveResult written = WriteOpenForm(typed);
    if (written == SaveResult::Written) return true;
    if (written == SaveResult::GaveUp) return false;
    // The directory that refused is the one the file lives in, which for a
    // link is the directory of the file it leads to.
    std::string targetDir, targetName;
    SplitDirAndName(target, targetDir, targetName);
    DirectoryNotWritable(target != ExistingPathIgnoringCase(disk) ? targetDir : typed.path);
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

void SaveCommand() { PromptAndSave(OpenFormName()); }

void QuickSaveCommand() {
  bool saved = false;
  if (!QuickSaveAllowed()) {
    saved = PromptAndSave(OpenFormName());
  } else if (const SaveResult written = SaveDirectoryWritable(OpenFormDiskPath())
                                            ? WriteOpenForm(OpenFormName())
                                            : SaveResult::DirectoryRefused;
             written != SaveResult::DirectoryRefused) {
    saved = written == SaveResult::Written;
  } else {
    // The form's own directory takes no file: another place is asked for.
    DirectoryNotWritable(form.FormPath);
    saved = PromptAndSave(OpenFormName());
  }
  if (saved) ShowCommandLineMessage("Saved " + DiskNameToCp437(form.FormFileName));
}

void LoadCommand() {
  TypedName typed = OpenFormName();
  for (;;) {
    if (!PromptForName(-1, typed)) return;
    const std::string disk = FormDiskPath(typed.path, typed.name);
    if (!FileExists(disk)) {
      FileNotFound(DiskNameToCp437(typed.name), DiskNameToCp437(typed.path));
      continue;
    }
    std::string bytes;
    // Taken before the read: a change in between makes Ctrl-S ask.
    const FileStamp stamp = StampOf(ExistingPathIgnoringCase(disk));
    if (!ReadWholeFile(disk, bytes)) return;
    form.DiskStamp = stamp;
    form.FormPath = typed.path;
    // The title shows the file as it is spelled on disk.
    form.FormFileName = DiskSpelling(disk);
    WriteTitleRow();
    if (!LoadFormBytes(bytes)) ErrorBeep();
    if (const std::string note = TextFileNoteText(LastTextFileNote); !note.empty())
      ShowCommandLineMessage(note);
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
