// Options, colours, the printer-codes display and the companion program.
#pragma once

#include <string>

// The Options dialog (Alt-O) with its Colors and Date & Time sub-dialogs,
// both started from the current screen lines, form header and
// configuration; confirming stores the answers into the form header and
// CB.cfg.
// `lines` comes in as the editor's WindowBottom and returns 25, 43 or 50,
// -1 for cancel, or the WindowBottom it was given when nothing was chosen.
void OptionsDialog(std::string& sequenceNumber, int& lines);
// F8: the full-screen list of the printer control codes in CB-Ptr.Xfg.
void PrinterCodesViewer();
// Options menu item 7: hands the machine over to the companion program.
void RunCompanion();

// The attribute of foreground `fg` (0-31; 16-31 the bright-background or
// blinking variants of 0-15) on background `bg` (0-7).
int ColourAttribute(int fg, int bg);
// The Change Colors box placed by `windowBottom`: F1/F2/F3 step the
// foreground, the background and the bright-background mode of the current
// colour; the result goes to ed.NormalColour and Config.ScreenColour.
void ColourDialog(int windowBottom);

// Whether a name typed for the help form or the picture is a plain file name
// (no "/", "\" or "..").
bool IsPlainFormName(const std::string& name);
// The companion program "PD.Exe" as found in the current directory (without
// regard to case) when it is an executable file that only the user can
// change (see OpenTrustedFile); empty otherwise, and for a file refused on
// those grounds `refused` receives the bottom-line notice that says why.
std::string CompanionProgramPath(std::string* refused = nullptr);
// Restores the terminal and replaces this program by the one at `path`; it
// returns only to end the program when the program cannot be started.
[[noreturn]] void HandOverToCompanion(const std::string& path);
