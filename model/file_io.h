// File and printer-port wrappers whose failed system calls go to the error
// trap (ReadWholeFile, WriteFileSafely and WriteFileAt are declared in
// model/error_trap.h).
#pragma once

#include <string>
#include <string_view>

#include "model/error_trap.h"

// Reads up to `count` bytes from `offset` of a file into `bytes` (fewer at
// the end of the file); false when the file does not exist.
bool ReadFileAt(const std::string& path, long offset, long count, std::string& bytes);

// `path` with its directories and file name spelled as they exist on disk
// (names are looked up without regard to case); parts that match nothing
// stay as written.
std::string ExistingPathIgnoringCase(const std::string& path);

// An open printer port: a file or device, or the input of a command.
struct PrinterChannel {
  int port = 0;        // 1..3
  int fd = -1;         // -1 when closed
  int childPid = -1;   // the command of a "|command" target
  std::string target;  // what LPTn maps to
};

// File of port settings next to CB.cfg: lines "LPT1=target".
constexpr const char* kPortSettingsFileName = "CB-Lpt.cfg";

// What printer port `port` (1..3) maps to: the environment variable
// COBALT_LPTn, else the LPTn line of the port settings file, else the file
// "LPTn.PRN" in the current directory. A "|command" target from the settings
// file counts only when the file belongs to the user and no one else may
// write it.
std::string PrinterPortTarget(int port);
// Opens printer port `port` (1..3; others count as 1) for one print job; a
// file target is written afresh, a device under /dev is never created (a
// missing one is "device unavailable", 68). Failures go to the trap.
PrinterChannel OpenPrinterPort(int port);
// Sends bytes to the port; failures go to the trap, Continue resends what is
// left.
void WritePrinter(PrinterChannel& channel, std::string_view bytes);
// Ends the job: closes the port and waits for a print command to finish.
void ClosePrinterPort(PrinterChannel& channel);

// The file a save onto `path` writes: symbolic links are followed only while
// each belongs to the user; empty when another user's link (or a loop of
// links) is on the way.
std::string SaveTarget(const std::string& path);

// Removes the temporary file of a save that did not finish (fatal path).
void RemoveUnfinishedTempFile();

// Test hook: the next `count` low-level writes of these wrappers fail with
// `errnoValue` (0 and 0 turn it off).
void FailNextWritesForTest(int errnoValue, int count);
// Test hook: the next `count` fsync calls of these wrappers fail.
void FailNextSyncsForTest(int errnoValue, int count);
