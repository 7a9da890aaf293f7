// The one way the program opens a file to write: symbolic links are followed
// only while each belongs to the user (or to root), new files are made
// exclusively, a replaced file gets its bytes by way of a temporary file
// beside it, and every temporary file is removed on every failure and on
// every signal that ends the program. Also the stall limit of writes into
// devices, pipes and commands, and writes bounded by it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The file a write onto `path` reaches: every symbolic link on the way (the
// file itself or any folder above it) is followed only while it belongs to
// the user or to root; empty when another user's link, or a loop of links,
// is on the way.
std::string WriteTargetOf(const std::string& path);

// How a file is written.
enum class WriteWay {
  Replace,   // into a temporary file beside it, renamed over it when finished
  NewName,   // as Replace, but the name must not exist yet (never replaced)
  Afresh,    // the file itself, emptied or made new, written as the bytes come
  Existing,  // the file itself, which must exist, written where asked
};

// A file open for writing.
struct FileWrite {
  std::string target;     // where the bytes go, links followed by the rule
  std::string temp;       // the temporary file of Replace and NewName
  int fd = -1;
  bool special = false;   // a device, pipe or socket: written into, never replaced; not blocking
  bool tempRefused = false;  // the temporary file could not be made in the target's folder
  mode_t mode = 0666;     // what the finished file gets
  WriteWay way = WriteWay::Replace;
};

// Opens `path` the way asked. 0, or the errno of what failed with nothing
// made: ELOOP for a link the rule refuses, EACCES for a file that may not be
// written, EISDIR for a folder, ENOENT for a missing device or Existing file.
int OpenFileWrite(const std::string& path, WriteWay way, FileWrite& w);
// Flushes the bytes to disk and closes the file; 0 or the errno (then the
// temporary file is removed).
int FlushFileWrite(FileWrite& w);
// Gives a flushed temporary file its name (renamed over the target; for
// NewName linked, which fails with EEXIST when the name is taken) and
// flushes the folder; 0 or the errno (then the temporary file is removed).
int CommitFileWrite(FileWrite& w);
// FlushFileWrite, then CommitFileWrite.
int FinishFileWrite(FileWrite& w);
// Gives the write up: closed, its temporary file removed.
void AbandonFileWrite(FileWrite& w);

// Opens a scratch file without a name in $TMPDIR (else /tmp), for reading
// and writing, that is gone once `fd` is closed: no link is on its way and
// nothing is left behind, not even by a program that is killed. 0, or the
// errno.
int OpenScratchFile(int& fd);

// Whether `name` is a temporary file this program makes for the file
// `target` (a bare name): "." + target + ".cobalt-tmp-" + six characters.
bool IsTempFileNameOf(const std::string& name, const std::string& target);

// Removes the temporary files every unfinished write has made and ends the
// print command being fed; safe inside a signal handler.
void CleanUpUnfinishedWrites();
// The command (a process group) whose input a write feeds, ended by
// CleanUpUnfinishedWrites; 0 when none.
void NoteCommandBeingFed(pid_t group);
// A run without a screen: every signal that ends the program first cleans
// up the unfinished writes, then ends it at once.
void CleanUpWritesOnSignals();

// How long a device, pipe or command may take nothing before its write is
// given up, in milliseconds: 30 s, or COBALT_STALL_LIMIT_MS.
int StallLimitMs();
// Test hook: the stall limit in milliseconds (0 restores it).
void SetStallLimitForTest(int milliseconds);

// fsync(2), or the failure a test asked for.
int SyncFile(int fd);
// Test hook: the next `count` SyncFile calls fail with `errnoValue`.
void FailNextFileSyncsForTest(int errnoValue, int count);

// Writes all bytes into a descriptor that may be a device, pipe or socket,
// without blocking: 0 when all went, ETIMEDOUT when it took nothing for the
// stall limit, EINTR when a termination signal is waiting, else the errno.
// `done` counts what went.
int WriteWithinStallLimit(int fd, std::string_view bytes, size_t& done);
