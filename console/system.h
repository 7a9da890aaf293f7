// System services: files and directories, printer status, timing and sound,
// dates and small text helpers. A missing or unreadable directory gives the
// empty answer, never a prompt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

int FileExists(std::string_view spec);
int CountFiles(std::string_view spec);
// Stores matching names into names[1], names[2], ... (element 0 unused), each
// padded with spaces to the element's present length (at least 12).
void ListFiles(std::string_view spec, std::vector<std::string>& names);
void SortStrings(std::vector<std::string>& names, int n, int descending);
int CurrentDrive();
std::string CurrentDir(std::string_view drive);
// The longest file name (in bytes on disk) that ValidPath accepts: what one
// Linux directory entry holds.
constexpr int kMaxNameBytes = 255;
// The longest path (in bytes) the system opens.
constexpr int kMaxPathBytes = 4095;
// -1 when `name` is a path and file name Linux allows: anything but an empty
// name, one holding NUL, a part longer than kMaxNameBytes, a last part "."
// or "..", or a "/" at the end ("\" counts as "/"); else 0.
int ValidPath(std::string_view name);
// Why ValidPath refuses `name` (naming the character or the limit), or the
// empty text when it accepts it.
std::string NameRefusal(std::string_view name);
// The directory part of a "/" path ("." when it has none, "/" for the
// root) and the name after the last "/".
void SplitDirAndName(const std::string& path, std::string& dir, std::string& name);
int ReadBytes(int handle, void* buffer, int count);
// Finds `name` in `dir` regardless of case; returns the name as it exists on
// disk, or `name` itself when no file matches.
std::string ExistingNameIgnoringCase(const std::string& dir, const std::string& name);
// While one lives, the listing of the folder last read serves every
// case-blind look-up and file match in it that follows, even when the folder
// changed in the last seconds (whose listing is otherwise read again each
// time): a short run of reads, such as start-up, then sees the folder as it
// was at its first look-up.
struct FolderListingsHeld {
  FolderListingsHeld();
  ~FolderListingsHeld();
  FolderListingsHeld(const FolderListingsHeld&) = delete;
  FolderListingsHeld& operator=(const FolderListingsHeld&) = delete;
};
// The path with "\" read as "/" and a leading drive prefix ("A:") dropped.
std::string NativePath(std::string_view path);
// The path (after NativePath) with every part spelled as it exists on disk
// where it exists only in another case; parts that match nothing stay.
std::string ResolvePathIgnoringCase(std::string_view path);

int PrinterStatus(int port);
// Status byte of one printer target: a device path, a file path or
// "|command"; devices report their parallel-port status; a target that
// cannot be opened is not ready, and `problem` (when given) says why.
int PrinterStatusOf(const std::string& target, std::string* problem = nullptr);

// Opens `path` (open flags such as O_RDONLY or O_PATH) when only the user
// can change it: a regular file, not a link, owned by the user, writable by
// nobody else (by its group only when that is the user's private group), in
// a folder nobody else can write into unless it is sticky. -1 otherwise,
// with `problem` saying why (empty when the file is simply not there).
int OpenTrustedFile(const std::string& path, int flags, std::string& problem);

void Delay(long ticks);
void Sound(int frequency, long ticks);
// The sound of refused actions and errors: 523 Hz for 2 ticks, then 330 Hz
// for 3 ticks.
void ErrorBeep();

int DayOfWeek(std::string_view date);

std::string TrimSpacesAndNuls(std::string_view text);
// How many characters of a value a message quotes.
constexpr size_t kMessageValueChars = 60;
// A UTF-8 value as a message shows it: at most kMessageValueChars
// characters, control and non-printing characters (and bytes that are no
// UTF-8) as escapes such as \x1b or \u202e, "…" at the end when cut.
std::string ShownForMessage(std::string_view text);
// ShownForMessage between single quotes.
std::string QuotedForMessage(std::string_view text);
// A name cut to `width` characters in the middle with "~", keeping its start
// and its end with the extension; `shift` moves the cut that many characters
// towards the start (to tell two cut names apart). The name itself when it
// fits; empty when no such cut leaves a start.
std::string CutInMiddle(std::string_view name, int width, int shift = 0);
void AsciiBoxChars(std::string& text);
