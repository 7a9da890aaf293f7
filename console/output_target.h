// Where a run without a screen delivers its output: standard output, the
// input of a command, a device or pipe, or a file written whole. Devices,
// pipes and commands are written without blocking under the stall limit, so
// a target that takes nothing ends the run instead of holding it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "console/file_write.h"

// An output target open for one delivery.
struct OutputTarget {
  std::string name;     // as given: "-", "|command" or a path
  FileWrite file;       // a file or device
  int fd = -1;          // where the bytes go
  pid_t command = -1;   // the command of a "|command" target
  bool toStandardOutput = false;
};

// Opens `target`: "-" standard output; "|command" the input of
// `/bin/sh -c command`, started now; an existing device or pipe written
// into as it is (a pipe nobody reads yet is waited for up to the stall
// limit); else a file under the link rule, by way of a temporary file.
// False with `error` set and nothing made.
bool OpenOutputTarget(const std::string& target, OutputTarget& out, std::string& error);
// Sends bytes; false with `error` set when the target fails or takes
// nothing for the stall limit (the delivery is then given up).
bool WriteOutputTarget(OutputTarget& out, std::string_view bytes, std::string& error);
// Ends the delivery: a file gets its name, a command is waited for until it
// has taken everything (up to the stall limit while it takes nothing) and
// must succeed. False with `error` set.
bool CloseOutputTarget(OutputTarget& out, std::string& error);
// Gives the delivery up: a file's temporary file removed, a command ended.
void AbandonOutputTarget(OutputTarget& out);

// Opens, writes and closes in one go; false with `error` set.
bool DeliverToTarget(const std::string& target, std::string_view bytes, std::string& error);

// The message for a target path that the link rule refuses.
std::string RefusedLinkMessage(const std::string& path);
