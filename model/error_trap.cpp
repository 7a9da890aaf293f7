// The program-wide error trap: bottom-line messages, Continue or Quit, and
// the fatal path with its recovery file.
#include "model/error_trap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "console/console.h"
#include "console/cp437.h"
#include "console/file_write.h"
#include "console/system.h"
#include "console/terminal_backend.h"
#include "model/form.h"
// include circle: model/file_io.h - the fatal path removes the temporary file
// of a save the wrappers had under way; the trap and its wrappers are one unit.
#include "model/file_io.h"
#include "model/program_state.h"

namespace {

// Where the recovery file's bytes come from (SetRecoveryBytes).
RecoveryBytesFunction g_recoveryBytes = nullptr;
// What stores the text being typed into the form (SetPendingEdits).
PendingEditsFunction g_pendingEdits = nullptr;

constexpr int kMessageColour = 112;      // black on light grey
constexpr int kInternalError = 51;       // an errno with no number of its own
constexpr const char* kRecoverySuffix = "-RECOVERED";

ExitFunction g_exit = nullptr;
bool g_fatalRunning = false;
std::string g_recoveryWritten;  // WriteRecoveryFileNow's file, for the fatal path
std::string g_fatalNote;        // SetFatalNote

// A number as the trap writes it: a blank (or the minus sign) before it.
std::string NumberText(int n) { return (n >= 0 ? " " : "") + std::to_string(n); }

// Ends the process through the test hook or std::exit.
[[noreturn]] void EndProcess(int status) {
  if (g_exit) g_exit(status);
  std::exit(status);
}

// The bottom line of the screen (row 25 on a 25-line screen).
int BottomRow() { return Screen().rows; }

// Shows a message on a screen row: padded with 40 blanks, cut to 80.
void ShowLine(int row, const std::string& text) {
  std::string line = text + std::string(40, ' ');
  line.resize(80);
  WriteText(row, 1, kMessageColour, line);
}

// Drops keys typed ahead so they cannot answer the trap by accident.
void DropTypedAhead() { DropTypeAhead(); }

// Waits for a key or a mouse click; its KeyCode.
int WaitAnswer() {
  int row = 0, col = 0;
  Flush();
  return WaitKey(row, col);
}

// Whether the trap can talk to the user (a console is attached).
bool HaveConsole() { return Backend() != nullptr; }

// Writes `bytes` to a new file at `path` (never over an existing one);
// true when every byte reached the disk.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
  // The bytes go to a hidden temporary file first and get their name only
  // when complete, so a process killed half-way never leaves a short file
  // under the recovery name.
  FileWrite w;
  if (OpenFileWrite(path, WriteWay::NewName, w) != 0) return false;
  w.mode = 0600;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(w.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      AbandonFileWrite(w);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return FinishFileWrite(w) == 0;
}

// Writes the recovery bytes into `dir` under a name not yet taken.
std::string WriteRecoveryInto(std::string dir, const std::string& stem,
                              const std::string& bytes) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (int n = 1; n <= 99; ++n) {
    std::string name = stem + kRecoverySuffix + (n == 1 ? "" : "-" + std::to_string(n)) + ".CKF";
    std::string path = dir + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) continue;  // taken, even by a link
    if (WriteNewFile(path, bytes)) return path;
    return {};
  }
  return {};
}

// The path a message shows: absolute where the working directory is known.
std::string ShownPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return path;
  std::string p = buf;
  if (p.back() != '/') p += '/';
  return p + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

// Shows the last message (and the recovery file's name above it), waits for
// a key, clears the screen in white on black and restores the terminal.
void FinalScreen(int errorCode, const std::string& recovery) {
  if (!HaveConsole()) return;
  if (BottomRow() > 2 && !g_fatalNote.empty()) ShowLine(BottomRow() - 2, " " + DiskNameToCp437(g_fatalNote));
  if (BottomRow() > 1 && !recovery.empty())
    ShowLine(BottomRow() - 1, " The changed form was saved as " + DiskNameToCp437(recovery));
  else if (BottomRow() > 1 && form.FormChanged)
    ShowLine(BottomRow() - 1, " The changes could not be saved: no file could be written.");
  ShowLine(BottomRow(), FatalMessage(errorCode));
  DropTypedAhead();
  WaitAnswer();
  ClearScreen(15);
  Flush();
}

// After the terminal is back: the error and the recovery file's name where
// the shell shows them.
void ReportRecovery(int errorCode, const std::string& recovery) {
  if (errorCode != 0) std::fprintf(stderr, "cobalt-k: Error%s.\n", NumberText(errorCode).c_str());
  if (!g_fatalNote.empty()) std::fprintf(stderr, "cobalt-k: %s\n", g_fatalNote.c_str());
  if (!recovery.empty())
    std::fprintf(stderr, "cobalt-k: the changed form was saved as %s\n", recovery.c_str());
  else if (form.FormChanged)
    std::fprintf(stderr, "cobalt-k: the changes could not be saved (no file could be written)\n");
}

// The message of a device error, which can be continued.
std::string DeviceMessage(int errorCode) {
  return "\xB3 Error:" + NumberText(errorCode) +
         (errorCode == 70 || errorCode == 71 ? " Disk not ready" : " (Printer/Disk)") +
         ".  Check it out.  Press: <C>ontinue or <Q>uit";
}

// Handler for std::terminate: the fatal path.
[[noreturn]] void TerminateHandler() { FatalExit(kInternalError); }

}  // namespace

// The run-time error number of an errno value.
int ErrorNumberFor(int errnoValue) {
  switch (errnoValue) {
    case ENOENT: return 53;
    case ENOTDIR: return 76;
    case EACCES: case EPERM: case EROFS: return 70;
    case ENOSPC: case EDQUOT: case EFBIG: return 61;
    case EMFILE: case ENFILE: return 67;
    case EIO: return 57;
    case ETIMEDOUT: return 24;
    case ENXIO: case ENODEV: case EBUSY: return 68;
    case EISDIR: return 75;
    case ENAMETOOLONG: return 64;
    case EPIPE: return 25;
    default: return kInternalError;
  }
}

// The first message of the trap; empty for the numbers that have none.
std::string ErrorTrapMessage(int errorCode) {
  switch (errorCode) {
    case 24: case 25: case 27: case 57: case 68: case 70: case 71: case 72:
      return DeviceMessage(errorCode);
    case 61: case 67:
      return "Disk Error (Full or Too Many Files/Directory Entries).";
    case 53: case 64: case 75: case 76:
      return "FILE Error.  Path error or can't find file.  Press a key. . .";
    default:
      return {};
  }
}

// The message before the program ends.
std::string FatalMessage(int errorCode) {
  return "Error" + NumberText(errorCode) + ".  Can't continue.  Press any key to exit to the shell.";
}

// Shows the message for `errorCode`; returns only on Continue of a device error.
void ErrorTrap(int errorCode) {
  if (g_fatalRunning || !HaveConsole()) FatalExit(errorCode);
  ErrorBeep();
  const int cursorRow = Screen().cursorRow, cursorCol = Screen().cursorCol;
  const int bottom = BottomRow();
  CellBuffer saved;
  SaveRect(bottom, 1, bottom, 80, saved);

  const std::string message = ErrorTrapMessage(errorCode);
  if (message.empty()) FatalExit(errorCode);
  ShowLine(bottom, message);
  DropTypedAhead();
  const int answer = WaitAnswer();
  const bool device = message[0] == '\xB3';
  if (device) {
    RestoreRect(bottom, 1, bottom, 80, saved);
    if (answer == 'C' || answer == 'c') {
      LocateCursor(cursorRow, cursorCol);
      Flush();
      return;
    }
  }
  FatalExit(errorCode);
}

// The trap's device message for a printer; true on Continue, false (the
// print job stops) on any other answer.
bool DeviceErrorQuestion(int errorCode) {
  if (g_fatalRunning || !HaveConsole()) return false;
  ErrorBeep();
  const int cursorRow = Screen().cursorRow, cursorCol = Screen().cursorCol;
  const int bottom = BottomRow();
  CellBuffer saved;
  SaveRect(bottom, 1, bottom, 80, saved);
  ShowLine(bottom, DeviceMessage(errorCode));
  DropTypedAhead();
  const int answer = WaitAnswer();
  RestoreRect(bottom, 1, bottom, 80, saved);
  LocateCursor(cursorRow, cursorCol);
  Flush();
  return answer == 'C' || answer == 'c';
}

// Shows a notice on the bottom line until a key or click, then puts the
// line back.
void BottomLineNotice(const std::string& text) {
  if (!HaveConsole()) return;
  const int bottom = BottomRow();
  CellBuffer saved;
  SaveRect(bottom, 1, bottom, 80, saved);
  ShowLine(bottom, text);
  WaitAnswer();
  RestoreRect(bottom, 1, bottom, 80, saved);
  Flush();
}

// The name a recovery file starts with: the form's name without its
// extension (UNTITLED for a new form), cut to leave room for the ending.
std::string RecoveryStem() {
  std::string stem = form.FormFileName;
  size_t slash = stem.rfind('/');
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem = stem.substr(0, dot);
  if (stem.empty()) stem = "UNTITLED";
  // Room for "-RECOVERED-99.CKF" within one directory entry.
  constexpr size_t kStemRoom = kMaxNameBytes - 17;
  if (stem.size() > kStemRoom) stem.resize(kStemRoom);
  return stem;
}

// How the small-window notice says to leave, with the recovery file a
// changed form goes to.
std::string SmallWindowLeaveText() {
  if (!form.FormChanged) return "Ctrl-Q leaves.";
  return "Ctrl-Q leaves; changes are kept in " + DiskNameToCp437(RecoveryStem()) + "-RECOVERED.CKF";
}

// The recovery file of a changed form: beside the form, else in $HOME,
namespace {

// The recovery file of the open form: beside the form, else in $HOME,
// $TMPDIR or /tmp; empty when none could be written.
std::string WriteRecoveryOfOpenForm() {
  StorePendingEdits();
  // A second termination signal (a closing terminal sends several) waits
  // until the file is written.
  sigset_t block, previous;
  sigemptyset(&block);
  for (int sig : TerminationSignals()) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &previous);
  struct Unblock {
    sigset_t mask;
    ~Unblock() { sigprocmask(SIG_SETMASK, &mask, nullptr); }
  } unblock{previous};
  if (!g_recoveryBytes) return {};
  const std::string bytes = g_recoveryBytes();
  const std::string stem = RecoveryStem();

  std::string path = WriteRecoveryInto(form.FormPath.empty() ? "." : NativePath(form.FormPath),
                                       stem, bytes);
  // Then the home directory, the temporary directory, and /tmp.
  const char* const fallbacks[] = {std::getenv("HOME"), std::getenv("TMPDIR"), "/tmp"};
  for (const char* fallback : fallbacks) {
    if (!path.empty()) break;
    if (fallback && *fallback) path = WriteRecoveryInto(fallback, stem, bytes);
  }
  return path.empty() ? path : ShownPath(path);
}

}  // namespace

// The recovery file of a changed form (the one written before a question
// when there is one); empty when none could be written.
std::string WriteRecoveryFile() {
  if (!g_recoveryWritten.empty()) return g_recoveryWritten;
  StorePendingEdits();
  if (!form.FormChanged) return {};
  return WriteRecoveryOfOpenForm();
}

std::string WriteRecoveryFileNow() {
  if (g_recoveryWritten.empty()) g_recoveryWritten = WriteRecoveryOfOpenForm();
  return g_recoveryWritten;
}

void SetFatalNote(const std::string& text) { g_fatalNote = text; }

void ForgetRecoveryFileNow() {
  g_recoveryWritten.clear();
  g_fatalNote.clear();
}

// Recovery file, last message, terminal restored, program ended.
void FatalExit(int errorCode) {
  if (g_fatalRunning) {
    RestoreTerminal();
    EndProcess(1);
  }
  g_fatalRunning = true;
  struct Reset {  // a test hook that throws leaves the trap usable again
    ~Reset() { g_fatalRunning = false; }
  } reset;
  RemoveUnfinishedTempFile();
  const std::string recovery = WriteRecoveryFile();
  FinalScreen(errorCode, recovery);
  RestoreTerminal();
  ReportRecovery(errorCode, recovery);
  EndProcess(1);
}

// SIGHUP or SIGTERM: recovery file, terminal restored, program ended.
void TerminationExit(int signalNumber) {
  if (g_fatalRunning) {
    RestoreTerminal();
    EndProcess(128 + signalNumber);
  }
  g_fatalRunning = true;
  struct Reset {
    ~Reset() { g_fatalRunning = false; }
  } reset;
  RemoveUnfinishedTempFile();
  const std::string recovery = WriteRecoveryFile();
  RestoreTerminal();
  ReportRecovery(0, recovery);
  EndProcess(128 + signalNumber);
}

void InstallErrorTrap() {
  std::set_terminate(TerminateHandler);
  SetTerminationHandler([](int signalNumber) { TerminationExit(signalNumber); });
  SetSmallWindowText(SmallWindowLeaveText);
}

void SetExitFunctionForTest(ExitFunction exitFunction) { g_exit = exitFunction; }

void SetRecoveryBytes(RecoveryBytesFunction formBytes) { g_recoveryBytes = formBytes; }

void SetPendingEdits(PendingEditsFunction storeEdits) { g_pendingEdits = storeEdits; }

void StorePendingEdits() {
  if (g_pendingEdits) g_pendingEdits();
}
