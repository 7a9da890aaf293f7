// The lock that issues each sequence number of a form file once: an
// exclusive advisory lock on the form file itself, held from reading the
// number on disk to rewriting the header (or to replacing the file on a
// save), so two editors, two batch runs or any mix wait for each other.
#pragma once

#include <functional>
#include <string>

// A form file held under the lock.
struct FormNumberLock {
  int fd = -1;               // the form file, open while the lock is held
  std::string path;          // the file the lock is on (the user's links followed)
  bool numbered = false;     // the file begins with the form-file magic
  std::string diskNumber;    // its sequence field when the lock was taken (validated)
  std::string record;        // its first 48-byte record as read then
  bool rewritten = false;    // the header was rewritten under this lock
};

enum class LockOutcome {
  Locked,   // held; `numbered` says whether the file keeps a number
  NoFile,   // nothing at that path: there is no stored number to keep
  Refused,  // the file cannot be rewritten; `why` says why
  GaveUp,   // another run held it and the wait gave up
};

// Called each time the lock is found held by another run, with the number of
// earlier calls in this wait; returns false to give up. It should pause a
// little before returning true.
using LockWait = std::function<bool(int waited)>;

// Takes the lock on the form file at `diskPath`. With `forRewrite` the file
// is opened for writing (a stamp or a fill rewrites its header): a file the
// user may not write, or one reached through another user's link, is
// refused before anything is issued. Without it (a save replaces the file)
// reading is enough. A file replaced while the lock was awaited is opened
// again, so the lock is always on the file the path names.
LockOutcome LockFormNumber(const std::string& diskPath, bool forRewrite, const LockWait& wait,
                           FormNumberLock& lock, std::string& why);
// Writes `number` into the sequence field of the locked file's header
// (nothing else of the file moves) and flushes it to disk; false with errno
// set when that failed. A number lower than the one found on disk is never
// written: the larger of the two is.
bool RewriteLockedNumber(FormNumberLock& lock, const std::string& number);
// Releases the lock and closes the file.
void UnlockFormNumber(FormNumberLock& lock);

// The larger of two sequence numbers: when both have the same shape (the
// same length with digits, capitals and small letters in the same places
// and the same other characters) the one further on in counting order; when
// they differ in shape neither can repeat the other and `own` is kept.
std::string LargerSequence(const std::string& own, const std::string& disk);
// The sequence field of the form file at `diskPath` as it is on disk now,
// read without the lock; empty when there is no form file there.
std::string SequenceOnDisk(const std::string& diskPath);
// Whether `bytes` begin with the form-file magic.
bool HasFormMagic(const std::string& bytes);

// How long a run without a screen waits for the lock, in seconds: the
// environment variable COBALT_LOCK_WAIT when it holds a whole number, else
// 60.
int LockWaitSeconds();

// Test hook: the next header rewrite fails with `errnoValue` (0 turns it off).
void FailNextRewriteForTest(int errnoValue);

// ---- the open form's numbers ----------------------------------------------

// A run that issues numbers of the open form's file (a fill-out, a fill from
// a data file): the lock, and whether the file was as the editor last saw it.
struct NumberingRun {
  FormNumberLock lock;
  bool locked = false;
  bool unchangedBefore = false;  // the file's stamp matched the last load or save
  std::string startNumber;       // the open form's number when the run began
};

// Begins a run: takes the lock on the open form's file for rewriting and
// makes the open form's number the larger of its own and the file's. Locked
// (also for a file that keeps no number) and NoFile (no file yet: the number
// lives in memory) let the run go on; Refused and GaveUp issue nothing.
LockOutcome BeginNumbering(const LockWait& wait, NumberingRun& run, std::string& why);
// Writes the open form's number into the locked header when it moved on in
// the run; false with errno set when that failed (the lock is still held, so
// the caller may try again).
bool KeepNumbers(NumberingRun& run);
// Ends the run: the lock is released; when the file was unchanged before
// the run, its new stamp is remembered (the rewrite is the editor's own).
void EndNumbering(NumberingRun& run);
// Ends the run when it goes out of scope (also when an error unwinds it);
// ending a run twice does nothing more.
struct NumberingGuard {
  NumberingRun& run;
  ~NumberingGuard();
};
// Whether rows 1..FormRows of the open form hold the sequence stamp code
// `seqCode` (matched without regard to case), so that a fill numbers forms.
bool OpenFormStampsNumbers(const std::string& seqCode);
// "FORM cannot be updated (why): its sequence numbers would repeat. Copy the
// form to a folder you may write into."
std::string CannotUpdateMessage(const std::string& formName, const std::string& why);
// The bytes of a recovery file of the open form: as a save writes them, with
// the larger of the open form's number and its file's.
std::string RecoveryFormBytes();
