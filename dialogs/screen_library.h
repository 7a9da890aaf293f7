// Reader of the screen library file: named pre-drawn screens (the menus and
// the help pages) with their rectangles and run-compressed cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Base name of the program's screen library (the file is COBALT-K.SCL).
inline constexpr const char* kScreenLibraryName = "COBALT-K";
// Bytes of one index record of the library file.
inline constexpr int kScreenRecordSize = 37;

// Finds `screenName` (made capitals, trailing blanks removed) in the index of
// baseName + ".SCL" and reads its cells into buffer[1..count], the entry's
// value into buffer[0]. status: bytes read; -99 blank or unknown name; -1 no
// cells, a rectangle off the screen, or a failed read.
void LoadScreen(std::vector<uint16_t>& buffer, const std::string& baseName, std::string& screenName,
                std::string& text, int& top, int& left, int& bottom, int& right, int& count,
                int& status);
// Where the library and the quick reference are found: the current
// directory, then the installed and build data directories (names without
// regard to case). A name with a directory is looked up there only. Gives
// `name` itself when no file is found.
std::string FindDataFile(const std::string& name);
// Whether the data file `name` exists in one of the places FindDataFile looks.
bool DataFileExists(const std::string& name);

// A screen of the library, ready to paint.
struct LibraryScreen {
  std::vector<uint16_t> buffer;  // element 0 the entry's value, then the cells
  std::string text;
  int top = 0, left = 0, bottom = 0, right = 0, count = 0;
};

// Whether the program's screen library file can be found.
bool ScreenLibraryExists();
// Loads screen `name` of the program's library; false when it cannot be
// loaded or does not fit the screen as it is now.
bool LoadLibraryScreen(const std::string& name, LibraryScreen& screen);
// Paints a loaded screen over its rectangle.
void PaintLibraryScreen(const LibraryScreen& screen);
