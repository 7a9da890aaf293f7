// File and printer-port wrappers whose failed system calls go to the error
// trap, and where the settings files live.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/error_trap.h"

// Path of a settings file in SettingsDir.
std::string SettingsPath(std::string_view fileName);

// Wrappers: each failure goes to the trap; Continue repeats the call.
// Reads a whole file; false when it does not exist.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Reads a file from its start in pieces of at most 64 KiB, each handed to
// `each` until it returns false; false when the file does not exist.
bool ReadFileInPieces(const std::string& path, const std::function<bool(std::string_view)>& each);
// Replaces a file: temporary file in the same directory, flushed, renamed.
// With `directoryRefused` given, a directory in which no file may be made
// (EACCES, EPERM, EROFS) is not trapped: false, and the flag set.
bool WriteFileSafely(const std::string& path, const std::string& bytes,
                     bool* directoryRefused = nullptr);
// Writes bytes at an offset of an existing file (random access); false when
// the file does not exist.
bool WriteFileAt(const std::string& path, long offset, const std::string& bytes);

// Reads up to `count` bytes from `offset` of a file into `bytes` (fewer at
// the end of the file); false when the file does not exist.
bool ReadFileAt(const std::string& path, long offset, long count, std::string& bytes);

// `path` with its directories and file name spelled as they exist on disk
// (names are looked up without regard to case); parts that match nothing
// stay as written.
std::string ExistingPathIgnoringCase(const std::string& path);

// An open printer port: a file or device, or the input of a command.
struct PrinterChannel {
  int port = 0;         // 1..3
  int fd = -1;          // -1 when closed (or when the target could not be opened)
  int childPid = -1;    // the command of a "|command" target
  int errorsFd = -1;    // what that command writes on its standard error
  std::string target;   // what LPTn maps to
  bool stopped = false;    // nothing more is sent: cancelled, or the command ended
  bool cancelled = false;  // the user stopped the job (Esc, or not Continue)
  // Why the port could not be opened or the job failed, for the
  // printer-error question; empty when all went well.
  std::vector<std::string> problem;
};

// File of port settings next to CB.cfg: lines "LPT1=target".
constexpr const char* kPortSettingsFileName = "CB-Lpt.cfg";

// File of screen settings next to CB.cfg: lines "KEY=value" (PREVIEW=text).
constexpr const char* kScreenSettingsFileName = "CB-Screen.cfg";
// The value of the "KEY=" line (`key` in capitals; the file's case does not
// matter, lines starting with # are comments) of the settings file
// `fileName`; empty when there is none, or when others than the user can
// change the file (see OpenTrustedFile).
std::string SettingsFileValue(std::string_view fileName, std::string_view key);

// What printer port `port` (1..3) maps to: the environment variable
// COBALT_LPTn, else the LPTn line of the port settings file, else the file
// "LPTn.PRN" in the current directory. The settings file counts only when
// no one but the user can change it (see OpenTrustedFile); when it is
// refused, `refused` receives the bottom-line notice that says why and
// `refusal` the reason alone ("CB-Lpt.cfg refused, it is a link").
std::string PrinterPortTarget(int port, std::string* refused = nullptr,
                              std::string* refusal = nullptr);
// Opens printer port `port` (1..3; others count as 1) for one print job; a
// file target is written afresh, a device under /dev is never created, a
// link is followed only when it is the user's. A target that cannot be
// opened gives a closed channel whose `problem` says why; nothing ends the
// program.
PrinterChannel OpenPrinterPort(int port);
// Sends bytes to the port. While it takes nothing, waits in short slices
// (Esc stops the job, a termination signal ends the program) up to a limit,
// then asks the device time-out (24). A failed write asks the trap's device
// question: Continue resends what is left, any other answer stops the job.
void WritePrinter(PrinterChannel& channel, std::string_view bytes);
// Ends the job: closes the port and waits (with the same limit) for a print
// command to finish; one that failed leaves its exit status and the first
// lines of its standard error in `problem`.
void ClosePrinterPort(PrinterChannel& channel);
// Test hook: the limit of a device wait in milliseconds (0 restores it);
// the same stall limit as every device, pipe and command write.
void SetDeviceWaitLimitForTest(int milliseconds);

// The file a save onto `path` writes (WriteTargetOf): symbolic links are
// followed only while each belongs to the user or root; empty when another
// user's link (or a loop of links) is on the way.
std::string SaveTarget(const std::string& path);

// Removes the temporary files of writes that did not finish and ends the
// print command being fed (fatal path).
void RemoveUnfinishedTempFile();

// Test hook: the next `count` low-level writes of these wrappers fail with
// `errnoValue` (0 and 0 turn it off).
void FailNextWritesForTest(int errnoValue, int count);
// Test hook: the next `count` fsync calls of these wrappers fail.
void FailNextSyncsForTest(int errnoValue, int count);
