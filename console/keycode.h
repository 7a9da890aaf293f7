// KeyCode values: characters as themselves, extended keys as the negated scan
// code, Ctrl with a control or extended key 5000 further below zero, and the
// mouse buttons from 1000.
#pragma once

namespace key {
constexpr int None = 0;
constexpr int Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32;
constexpr int CtrlOffset = 5000;

constexpr int F1 = -59, F2 = -60, F3 = -61, F4 = -62, F5 = -63, F6 = -64,
              F7 = -65, F8 = -66, F9 = -67, F10 = -68;
constexpr int ShiftF1 = -84, ShiftF10 = -93;
// Ctrl-F1 .. Ctrl-F10 (-94 .. -103 as the widgets report them).
constexpr int CtrlF1 = -5094, CtrlF2 = -5095, CtrlF9 = -5102, CtrlF10 = -5103;
constexpr int AltF1 = -104, AltF10 = -113;
constexpr int ShiftTab = -15;
constexpr int Home = -71, Up = -72, PgUp = -73, Left = -75, Right = -77,
              End = -79, Down = -80, PgDn = -81, Ins = -82, Del = -83;
constexpr int CtrlLeft = -5115, CtrlRight = -5116, CtrlEnd = -5117,
              CtrlPgDn = -5118, CtrlHome = -5119, CtrlPgUp = -5132;
constexpr int CtrlEnter = -5010;
constexpr int Alt1 = -120, Alt0 = -129;  // Alt-1 .. Alt-9, Alt-0
constexpr int AltMinus = -130, AltEquals = -131;

// Alt letters follow the keyboard's scan codes.
constexpr int AltQ = -16, AltW = -17, AltE = -18, AltR = -19, AltT = -20,
              AltY = -21, AltU = -22, AltI = -23, AltO = -24, AltP = -25,
              AltA = -30, AltS = -31, AltD = -32, AltF = -33, AltG = -34,
              AltH = -35, AltJ = -36, AltK = -37, AltL = -38, AltZ = -44,
              AltX = -45, AltC = -46, AltV = -47, AltB = -48, AltN = -49,
              AltM = -50;

// Ctrl-A .. Ctrl-Z as WaitKey reports them: -(5000 + letter number).
constexpr int Ctrl(char letter) { return -(CtrlOffset + (letter - 'A' + 1)); }
constexpr int CtrlA = Ctrl('A'), CtrlB = Ctrl('B'), CtrlC = Ctrl('C'), CtrlD = Ctrl('D'),
              CtrlE = Ctrl('E'), CtrlI = Ctrl('I'), CtrlL = Ctrl('L'), CtrlP = Ctrl('P'),
              CtrlS = Ctrl('S'), CtrlT = Ctrl('T'), CtrlX = Ctrl('X');

// The editor loop passes typed control characters on negated: Tab as -9,
// Esc as -27 (also what the File menu's Quit delivers).
constexpr int TabCommand = -Tab, EscCommand = -Esc;
// The companion program, delivered only by its Options menu item.
constexpr int MenuCompanion = -250;
// Filling the form from a data file, delivered only by its Fill Out/DB item.
constexpr int MenuFillFromData = -251;
// The printer-code marker list, delivered only by its Text/Edit item.
constexpr int MenuPrinterCode = -252;

constexpr int MouseLeft = 1000, MouseRight = 1001, MouseMiddle = 1002,
              DoubleClick = 1003;
// No key: the editor's command for text pasted on the home screen.
constexpr int Paste = -5999;
}  // namespace key

// Keys as the field editor returns them: control characters and scan codes
// negated, without the Ctrl offset.
namespace fieldkey {
constexpr int CtrlC = -3, CtrlS = -19, AltC = key::AltC, F1 = key::F1, CtrlF9 = -102;
}  // namespace fieldkey

// Scan codes of the PC keyboard, used by keystroke records.
namespace scan {
constexpr int F1 = 59, F2 = 60, F10 = 68, ShiftF1 = 84, CtrlF1 = 94, CtrlF9 = 102, AltF1 = 104;
constexpr int AltC = 46;
constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
              Down = 80, PgDn = 81, Ins = 82, Del = 83;
constexpr int ShiftTab = 15;
constexpr int CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118,
              CtrlHome = 119, CtrlPgUp = 132;
constexpr int Alt1 = 120, AltMinus = 130, AltEquals = 131;
}  // namespace scan
