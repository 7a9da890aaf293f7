// The program-wide state of the editor: the open form, its cursor and
// window, the editor state, the settings and the printer codes, and the
// functions of the form, form-file and formula families that work on them
// without being given them. Code that runs without the screen takes what it
// works on as parameters and never includes this header (ARCHITECTURE.md
// names the files that may; the layer check holds them to it).
#pragma once

#ifdef COBALT_WITHOUT_PROGRAM_STATE
#error "this file runs without the screen: it takes the form and the settings as parameters"
#endif

#include <array>
#include <string>

// Their types: model/form.h, model/editor_state.h, model/settings.h.
struct FormData;
struct CursorWindow;
struct EditorState;
struct ConfigRecord;
struct TextFileNote;

// The form occupies rows 1..FormRows, columns 1..FormCols; SizeCode is the
// size chosen with the new-form command (1 = 60 x 80 at start-up).
extern FormData form;
extern CursorWindow win;

extern EditorState ed;

extern ConfigRecord Config;
// Entries 1..30 (element 0 unused): codes (second block) and descriptions (first block).
extern std::array<std::string, 31> PrinterCodeTable;
extern std::array<std::string, 31> PrinterCodeDescriptions;
extern std::string PrinterCodesTitle;
// Why CB-Ptr.Xfg was not read ("CB-Ptr.Xfg refused, it is not yours"):
// it is read only when no one but the user (or root) can change it, as the
// port settings file; empty when it was read or is not there.
extern std::string PrinterCodesRefusal;

// Directory of CB.cfg, CB-Ptr.Xfg and the port settings; empty = current directory.
extern std::string SettingsDir;

// ---- the open form (model/form.cpp) ----
void ResetFormulaTable();        // zero all records, labels "@" + 9 blanks
void ResetFieldTable();          // all zero
void ResetForm();                // grids, formula table, field table
void ValidateSequenceNumber();   // replaces an invalid SequenceNumber
// Sets WindowHeight from the window rows, lowered to FormRows.
void ResetWindowHeight();
// Cursor and window to the window's first cell (new form, load).
void ResetCursor();
// Copies rows 1..FormRows of the form grid into the undo grid (the snapshot
// the editor takes before an editing command).
void TakeUndoSnapshot();

// ---- the open form's file (model/open_form.cpp) ----
// Loads `path` (form file or plain text) as the open form; false when refused.
bool LoadFormFromPath(const std::string& path);
// What the last text file loaded as the open form was read as (UTF-8 or
// code page 437) and how many characters were replaced.
extern TextFileNote LastTextFileNote;
// The bytes a save of the open form writes (used for the recovery file too).
std::string FormFileBytes();
// Parses the bytes of a form file or a plain text file into the open form
// (grids, sizes, header, formulas) and puts the cursor on its first cell;
// false when the file is shorter than its text offset, which leaves the
// reset, empty form. Any byte sequence is safe.
bool LoadFormBytes(const std::string& bytes);
// The name with the form extension of the settings when it has no ".".
std::string WithDefaultExtension(const std::string& name);
// The open form's file as a file-system path.
std::string OpenFormDiskPath();
// Forgets what undo could restore of the previous form (its last command and
// the size an Alt-I saved) and the typed data of its fill-out: a load or a
// new form.
void ForgetPreviousForm();
// Blanks the cells of both grids outside the rows and columns the form covers.
void BlankGridOutsideForm();
// Remembers the open form's file as it is on disk now (after a load or save).
void RememberDiskStamp();
// Whether the open form's file is still the form file it was at the last
// load or save: it exists with the remembered time and size and begins with
// the form-file magic; or, for a name no file was seen under yet, whether
// there is still nothing of that name.
bool DiskFileUnchanged();

// ---- the open form's formulas (model/open_form.cpp) ----
// Recalculates every formula of the open form with the user's options,
// sounding the error beep for each result that cannot be placed.
void CalculateFormulas();
// The text written for a result with the user's thousands-separator option.
std::string FormatResult(double value, char format, int decimals, int width);
