// The program-wide error trap and the file, directory and printer wrappers
// that report failed system calls to it.
#pragma once

#include <cstddef>
#include <string>

// Run-time error number for an errno value (51, an internal error, for an
// errno with no number of its own).
int ErrorNumberFor(int errnoValue);
// Shows the trap's message for `errorCode`; returns only when the user
// chooses Continue (the caller then repeats the failed call).
void ErrorTrap(int errorCode);
// The trap's device message ("<C>ontinue or <Q>uit") for a printer port:
// true on Continue; any other answer stops the print job, never the program.
bool DeviceErrorQuestion(int errorCode);
// Shows `text` on the bottom line until a key or click, then restores it.
void BottomLineNotice(const std::string& text);
// The fatal path: restores the terminal, writes a recovery file for a changed
// form, shows the last message, ends the program.
[[noreturn]] void FatalExit(int errorCode);
// Ends the program after SIGHUP or SIGTERM: recovery file for a changed
// form, terminal restored.
[[noreturn]] void TerminationExit(int signalNumber);

// Installs the program-wide handler: an uncaught exception or another call
// of std::terminate takes the fatal path.
void InstallErrorTrap();

// The bottom-line message the trap shows first for `errorCode`; empty for
// the numbers that go straight to the fatal message.
std::string ErrorTrapMessage(int errorCode);
// The trap's last message: "Error 61.  Can't continue.  ...".
std::string FatalMessage(int errorCode);
// Writes the open form (when changed) to a recovery file next to it, or in
// $HOME when that fails; returns the file's path, empty when nothing was
// written. Never reports to the trap.
std::string WriteRecoveryFile();

// Writes the open form to a recovery file now, changed or not, before a
// question whose Quit would end the program: the fatal path then names this
// file instead of writing another. Empty when none could be written.
std::string WriteRecoveryFileNow();
// A line the fatal path shows above its last message and writes on standard
// error (what was lost, for example); empty clears it, and so does
// ForgetRecoveryFileNow.
void SetFatalNote(const std::string& text);
// After Continue: the next fatal path writes its own recovery file again.
void ForgetRecoveryFileNow();

// Ends the process; tests put in a function that throws. nullptr restores
// std::exit.
using ExitFunction = void (*)(int status);
void SetExitFunctionForTest(ExitFunction exitFunction);

// Where the recovery file's bytes come from: the open form as a save writes
// it. The form file registers its writer at start-up; without one no
// recovery file is written.
using RecoveryBytesFunction = std::string (*)();
void SetRecoveryBytes(RecoveryBytesFunction formBytes);

// What is being typed and not yet stored in the form (a fill-out field
// being edited): the registered function stores it as if it had been
// left, so that the recovery file holds it too.
using PendingEditsFunction = void (*)();
void SetPendingEdits(PendingEditsFunction storeEdits);
// Stores what is being typed into the form (see SetPendingEdits).
void StorePendingEdits();
