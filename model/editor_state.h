// Editor state kept for the whole run beside the form.
#pragma once

#include <string>

#include "console/console.h"

struct EditorState {
  int LastCommand = 0;                       // last command that took an undo snapshot
  bool Repeating = false;                    // the running command was started by Alt-R
  int LastBlockRows = 0, LastBlockCols = 0;  // end minus anchor corner of the last block
  int SavedSizeRows = 0, SavedSizeCols = 0;  // SavedSize; 0 when nothing is saved
  std::string TypedChar;                     // character that started text entry
  int LastMenu = 0;                          // menu used last (0: none yet, taken as 1)
  int MenuItem = 0;                          // item chosen in that menu (the help topic)
  int LastChosenChar = 1;                    // last character picked in the chooser
  int BoxStyle = 1;
  std::string BoxChars;   // 12 characters of the current style
  int ShadeChar = 176;
  int NormalColour = 15 + 16 * 1;   // foreground + 16 * background
  bool Monochrome = false;          // "/M" on the command line
  bool MousePresent = false;
  CellBuffer ScreenSave;            // full-screen bracket
  CellBuffer CommandLineSave;       // command line under a message, until the next key
  int CommandLineMessageRow = 0;    // row of that message; 0 when none shows
  std::string PrinterPort = "LPT1:BIN";
  std::string LaserPageLength = "&l66P";
  std::string SeqCode = "&SEQ", DateCode = "&DATE", TimeCode = "&TIME";
  std::string FormExtension = ".CKF";
  bool Quit = false;                // the loop ends after this pass
};
