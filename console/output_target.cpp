// Output targets of runs without a screen: open, write and close under the
// link rule and the stall limit.
#include "console/output_target.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "console/system.h"
#include "console/terminal_backend.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSliceMs = 50;

// A system error on `what` as an error text.
std::string SystemError(const std::string& what, int errorNumber) {
  return what + ": " + std::strerror(errorNumber);
}

// The stall limit as a message says it: "30 s", "0.2 s".
std::string StallLimitText() {
  const int ms = StallLimitMs();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  std::string tenths = std::to_string(ms / 100);
  if (tenths.size() < 2) tenths.insert(0, 2 - tenths.size(), '0');
  return tenths.substr(0, tenths.size() - 1) + "." + tenths.back() + " s";
}

// How a command target is named in messages.
std::string CommandName(const OutputTarget& out) {
  return "the print command " + QuotedForMessage(out.name.substr(1));
}

// Starts `/bin/sh -c command` in its own process group reading from a pipe
// whose write end (set not to block) becomes out.fd.
bool StartCommand(OutputTarget& out, std::string& error) {
  const std::string command = out.name.substr(1);
  if (command.find_first_not_of(" \t") == std::string::npos) {
    error = "the print command is empty";
    return false;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = SystemError("Cannot start " + QuotedForMessage(command), errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  for (int sig : TerminationSignals()) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[0]);
  if (spawned != 0) {
    ::close(fds[1]);
    error = SystemError("Cannot start " + QuotedForMessage(command), spawned);
    return false;
  }
  out.command = pid;
  out.fd = fds[1];
  NoteCommandBeingFed(pid);
  // A command that ends early makes writes fail with EPIPE instead of a signal.
  std::signal(SIGPIPE, SIG_IGN);
  ::fcntl(out.fd, F_SETFL, ::fcntl(out.fd, F_GETFL) | O_NONBLOCK);
  return true;
}

// Ends the command and its pipeline at once and reaps it.
void KillCommand(OutputTarget& out) {
  if (out.command <= 0) return;
  ::kill(-out.command, SIGKILL);
  int status = 0;
  while (::waitpid(out.command, &status, 0) < 0 && errno == EINTR) {
  }
  out.command = -1;
  NoteCommandBeingFed(0);
}

// Waits for the command to end, up to the stall limit; then it is ended.
// True with its wait status when it ended by itself.
bool ReapWithinStallLimit(OutputTarget& out, int& status) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(StallLimitMs());
  while (Clock::now() < deadline) {
    const pid_t got = ::waitpid(out.command, &status, WNOHANG);
    if (got == out.command || (got < 0 && errno != EINTR)) {
      out.command = -1;
      NoteCommandBeingFed(0);
      return got > 0;
    }
    ::poll(nullptr, 0, kSliceMs);
  }
  KillCommand(out);
  return false;
}

// Waits until the command has read what is still in its pipe (up to the
// stall limit while it reads nothing), then until it ends. True with its
// wait status; false with `error` when it stalled.
bool WaitForCommand(OutputTarget& out, int& status, std::string& error) {
  auto deadline = Clock::now() + std::chrono::milliseconds(StallLimitMs());
  int left = -1;
  while (out.fd >= 0) {
    if (::waitpid(out.command, &status, WNOHANG) == out.command) {
      ::close(out.fd);
      out.fd = -1;
      out.command = -1;
      NoteCommandBeingFed(0);
      return true;
    }
    int unread = 0;
    pollfd p{out.fd, POLLOUT, 0};
    const bool readerGone = ::poll(&p, 1, 0) > 0 && (p.revents & POLLERR);
    if (::ioctl(out.fd, FIONREAD, &unread) != 0 || unread == 0 || readerGone) break;
    if (unread != left) {
      left = unread;
      deadline = Clock::now() + std::chrono::milliseconds(StallLimitMs());
    } else if (Clock::now() >= deadline) {
      KillCommand(out);
      error = CommandName(out) + " took nothing for " + StallLimitText() +
              "; the job was not delivered";
      return false;
    }
    ::poll(nullptr, 0, kSliceMs);
  }
  if (out.fd >= 0) ::close(out.fd);
  out.fd = -1;
  while (::waitpid(out.command, &status, 0) < 0 && errno == EINTR) {
  }
  out.command = -1;
  NoteCommandBeingFed(0);
  return true;
}

// Opens a path target; a pipe nobody reads yet is tried again until the
// stall limit.
bool OpenPath(OutputTarget& out, std::string& error) {
  if (out.name.empty()) {
    error = "No output file name";
    return false;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(StallLimitMs());
  for (;;) {
    const int e = OpenFileWrite(out.name, WriteWay::Replace, out.file);
    if (e == 0) break;
    struct stat st;
    const bool fifo = ::stat(out.file.target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    if (e == ENXIO && fifo && Clock::now() < deadline && !PendingTerminationSignal()) {
      ::poll(nullptr, 0, kSliceMs);
      continue;
    }
    if (e == ELOOP) error = RefusedLinkMessage(out.name);
    else if (e == ENXIO && fifo)
      error = QuotedForMessage(out.name) + ": nothing read this pipe for " + StallLimitText() +
              "; the job was not delivered";
    else error = SystemError(out.name, e);
    return false;
  }
  out.fd = out.file.fd;
  return true;
}

}  // namespace

// "NAME is another user's link; nothing was written".
std::string RefusedLinkMessage(const std::string& path) {
  return ShownForMessage(path) + " is another user's link; nothing was written";
}

// Opens the target by its form: "-", "|command", a path.
bool OpenOutputTarget(const std::string& target, OutputTarget& out, std::string& error) {
  out = OutputTarget{};
  out.name = target;
  if (target == "-") {
    out.toStandardOutput = true;
    out.fd = STDOUT_FILENO;
    return true;
  }
  if (!target.empty() && target[0] == '|') return StartCommand(out, error);
  return OpenPath(out, error);
}

// Writes the bytes; a command or pipe under the stall limit.
bool WriteOutputTarget(OutputTarget& out, std::string_view bytes, std::string& error) {
  if (out.fd < 0) {
    error = "the output is not open";
    return false;
  }
  if (out.toStandardOutput) {
    // Standard output is the caller's own: written as it is, blocking.
    std::signal(SIGPIPE, SIG_IGN);
    while (!bytes.empty()) {
      const ssize_t n = ::write(out.fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = SystemError("standard output", n == 0 ? EIO : errno);
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  size_t done = 0;
  const int e = WriteWithinStallLimit(out.fd, bytes, done);
  if (e == 0) return true;
  const bool command = out.command > 0;
  const std::string named = command ? CommandName(out) : QuotedForMessage(out.name);
  if (e == ETIMEDOUT)
    error = named + " took nothing for " + StallLimitText() + "; the job was not delivered";
  else if (command && e == EPIPE)
    error = SystemError(named + " did not take the whole job", e);
  else
    error = SystemError(named, e);
  if (command && e != EPIPE) KillCommand(out);
  return false;
}

// Finishes the file or waits for the command and judges how it ended.
bool CloseOutputTarget(OutputTarget& out, std::string& error) {
  if (out.toStandardOutput) {
    out.fd = -1;
    return true;
  }
  if (out.command > 0) {
    int status = 0;
    if (!WaitForCommand(out, status, error)) return false;
    const std::string named = CommandName(out);
    if (WIFSIGNALED(status)) {
      error = named + " was ended by signal " + std::to_string(WTERMSIG(status));
      return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      error = named + " failed with exit status " + std::to_string(WEXITSTATUS(status));
      return false;
    }
    return true;
  }
  out.fd = -1;
  if (const int e = FinishFileWrite(out.file); e != 0) {
    error = SystemError(out.name, e);
    return false;
  }
  return true;
}

// Removes the temporary file or ends the command.
void AbandonOutputTarget(OutputTarget& out) {
  if (out.command > 0) {
    if (out.fd >= 0) ::close(out.fd);
    out.fd = -1;
    KillCommand(out);
  } else if (!out.toStandardOutput) {
    AbandonFileWrite(out.file);
    out.fd = -1;
  }
}

// Open, write, close; a command that stopped reading is asked how it ended.
bool DeliverToTarget(const std::string& target, std::string_view bytes, std::string& error) {
  OutputTarget out;
  if (!OpenOutputTarget(target, out, error)) return false;
  if (!WriteOutputTarget(out, bytes, error)) {
    // A command that stopped reading says why through its exit status.
    if (out.command > 0 && out.fd >= 0) {
      ::close(out.fd);
      out.fd = -1;
      int status = 0;
      if (ReapWithinStallLimit(out, status)) {
        if (WIFSIGNALED(status))
          error = CommandName(out) + " was ended by signal " + std::to_string(WTERMSIG(status));
        else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
          error = CommandName(out) + " failed with exit status " + std::to_string(WEXITSTATUS(status));
      }
      return false;
    }
    AbandonOutputTarget(out);
    return false;
  }
  return CloseOutputTarget(out, error);
}
