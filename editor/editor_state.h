// Editor state kept for the whole run beside the form.
#pragma once

#include <string>

#include "console/console.h"

struct EditorState {
  int LastCommand = 0;
  bool Repeating = false;
  int LastBlockRows = 0, LastBlockCols = 0;
  int SavedSizeRows = 0, SavedSizeCols = 0;  // SavedSize; 0 when nothing is saved
  std::string TypedChar;                     // character that started text entry
  int LastMenu = 0;
  int LastChosenChar = 1;
  int BoxStyle = 1;
  std::string BoxChars;   // 12 characters of the current style
  int ShadeChar = 176;
  int NormalColour = 15 + 16 * 1;   // foreground + 16 * background
  bool Monochrome = false;          // "/M" on the command line
  bool MousePresent = false;
  CellBuffer ScreenSave;            // full-screen bracket
  std::string PrinterPort = "LPT1:BIN";
  std::string LaserPageLength = "&l66P";
  std::string SeqCode = "&SEQ", DateCode = "&DATE", TimeCode = "&TIME";
  std::string FormExtension = ".CKF";
  bool Quit = false;                // the loop ends after this pass
};

extern EditorState ed;
