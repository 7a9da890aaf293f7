// The dialog engine: lays out, draws and runs a dialog script.
#pragma once

#include <string>
#include <vector>

using DialogScript = std::vector<std::string>;   // lines 0..N
using DialogValues = std::vector<std::string>;   // parallel to the script
using ListItems = std::vector<std::string>;      // items 1..count, element 0 unused

// The value of a ticked check box and of a selected radio button (a bullet).
inline const std::string CheckMark = "X";
inline const std::string RadioMark = "\x07";

// Dialog modes: run and restore, show only, run with a list choice ending it.
constexpr int kDialogRun = 0, kDialogShowOnly = 2, kDialogListEnds = 99;

void RunDialog(int& result, DialogScript& script, DialogValues& values, const ListItems& items,
               int topRow, int& style, int& boxColour, int textColour, int& mode);
