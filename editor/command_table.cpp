// The editor's one command table: KeyCode to handler, with the per-command
// facts (undo snapshot, save first, full screen) as columns.
#include "editor/command_table.h"

#include <algorithm>
#include <iterator>

#include "commands/block_commands.h"
#include "console/keycode.h"
#include "editor/editor_commands.h"
#include "commands/editing.h"
#include "commands/file_commands.h"
#include "commands/fill_data.h"
#include "model/form_file.h"
#include "commands/formula_define.h"
#include "commands/formula_table.h"
#include "commands/print_command.h"
#include "commands/big_text.h"
#include "model/calculate.h"
#include "commands/options.h"
#include "commands/printer_marker.h"
#include "model/program_state.h"

namespace {

// The four flags are all plain true, so the compiler cannot tell them apart: a letter placed in
// the wrong column still builds and switches on that column's behaviour instead. Position alone
// decides, in the order snapshot, savesSize, saveFirst, fullScreen. A row without S must record
// itself if Alt-R is to find it, which is why FillOutCommand sets ed.LastCommand to key::AltF by
// hand.
constexpr bool S = true;   // snapshot
// Goes only beside S, because the size is recorded as part of the snapshot. The four rows that
// carry it insert or delete a row or a column; a new command that changes FormRows or FormCols
// belongs with them.
constexpr bool Z = true;   // saves the size
// The offer belongs to the row, not to the handler. Esc and Alt-Q both run LeaveProgram, but only
// Esc has F, so Alt-Q goes straight to the exit question. Alt-= has F and a null handler, so the
// offer is all it does. No row combines F with S.
constexpr bool F = true;   // saves first
// For handlers that cover the screen for a while and leave nothing of their own on it. Commands
// whose drawing has to stay, such as OptionsCommand with its redrawn frame or NextBoxStyle with
// its new sample, leave it off, since restoring the saved screen afterwards would put the old
// picture back.
constexpr bool W = true;   // full screen (whole screen saved and restored)
// Keeps the unused columns quiet so that the set flags stand out. A row with four of these simply
// runs its handler. Undo has to be such a row: a snapshot taken just before it would record the
// very state that is to be undone.
constexpr bool _ = false;

// clang-format off
const EditorCommand kCommands[] = {
  // from            to                 name                                    snap size first full  handler
  {key::Esc,          key::Esc,          "leave the program (Esc, right button)", _, _, F, _, LeaveProgram},
  {key::EscCommand,   key::EscCommand,   "leave the program (Esc, File menu)",        _, _, F, _, LeaveProgram},
  {key::AltQ,         key::AltQ,         "leave the program (Alt-Q)",             _, _, _, _, LeaveProgram},
  {key::AltO,         key::AltO,         "options",                               _, _, _, _, OptionsCommand},
  {key::AltU,         key::AltU,         "undo",                                  _, _, _, _, [](int) { Undo(); }},
  {key::AltR,         key::AltR,         "repeat the last command (replaced before dispatch)", _, _, _, _, nullptr},
  {key::AltL,         key::AltL,         "grid of lines",                         S, _, _, _, [](int) { GridCommand(); }},
  {key::AltD,         key::AltD,         "draw a line or box (Alt-D)",            S, _, _, _, DrawCommand},
  {key::AltB,         key::AltB,         "draw a line or box (Alt-B)",            S, _, _, _, DrawCommand},
  {key::AltH,         key::AltH,         "draw a line or box (Alt-H)",            S, _, _, _, DrawCommand},
  {key::AltV,         key::AltV,         "draw a line or box (Alt-V)",            S, _, _, _, DrawCommand},
  {key::AltJ,         key::AltJ,         "character chooser, place the character", S, _, _, W, [](int) { PlaceChosenCharacter(); }},
  {key::AltW,         key::AltW,         "draw with the character under the cursor", S, _, _, _, [](int) { DrawWithCharacterCommand(); }},
  {key::AltC,         key::AltC,         "copy a block",                          S, _, _, _, BlockCommand},
  {key::AltM,         key::AltM,         "move a block",                          S, _, _, _, BlockCommand},
  {key::CtrlC,        key::CtrlC,        "centre a block",                        S, _, _, _, BlockCommand},
  {key::AltS,         key::AltS,         "shade a marked area",                   S, _, _, _, [](int) { ShadeCommand(); }},
  {key::AltE,         key::AltE,         "erase a marked area",                   S, _, _, _, [](int) { EraseCommand(); }},
  {key::AltZ,         key::AltZ,         "place the shading delimiter 247",       S, _, _, _, [](int) { PlaceCode(247); }},
  {key::AltG,         key::AltG,         "place the tab stop 252",                S, _, _, _, [](int) { PlaceCode(252); }},
  {key::CtrlP,        key::CtrlP,        "place the picture marker 3",            S, _, _, _, [](int) { PlaceCode(3); }},
  {key::ShiftF1,      key::ShiftF10,     "place a printer-code marker (Shift-F1..F10)", S, _, _, _, [](int k) { PlaceCode(PlaceCodeForKey(k)); }},
  {key::AltF1,        key::AltF10,       "place a printer-code marker (Alt-F1..F10)",   S, _, _, _, [](int k) { PlaceCode(PlaceCodeForKey(k)); }},
  {key::Alt1,         key::Alt0,         "place a printer-code marker (Alt-1..Alt-0)",  S, _, _, _, [](int k) { PlaceCode(PlaceCodeForKey(k)); }},
  {key::MenuPrinterCode, key::MenuPrinterCode, "place a printer-code marker from the list", S, _, _, W, [](int) { PrinterMarkerCommand(); }},
  {key::AltT,         key::AltT,         "text entry",                            S, _, _, _, [](int) { SaveAfterTyping(TextEntry()); }},
  {key::Paste,        key::Paste,        "pasted text",                           S, _, _, _, [](int) { PasteText(); }},
  {key::CtrlA,        key::CtrlA,        "Ctrl-A: snapshot only",                 S, _, _, _, nullptr},
  {key::CtrlB,        key::CtrlB,        "big text",                              S, _, _, W, [](int) { BigTextCommand(); }},
  {key::CtrlD,        key::CtrlD,        "today's date at the cursor",            S, _, _, _, [](int) { DateStamp(); }},
  {key::CtrlE,        key::CtrlE,        "Ctrl-E: snapshot only",                 S, _, _, _, nullptr},
  {key::CtrlT,        key::CtrlT,        "the time at the cursor",                S, _, _, _, [](int) { TimeStamp(); }},
  {key::CtrlL,        key::CtrlL,        "redraw the whole screen",               _, _, _, _, RedrawScreen},
  {key::AltI,         key::AltI,         "insert a row",                          S, Z, _, _, [](int) { InsertRow(); }},
  {key::AltX,         key::AltX,         "delete a row",                          S, Z, _, _, [](int) { DeleteRow(); }},
  {key::CtrlI,        key::CtrlI,        "insert a column",                       S, Z, _, _, [](int) { InsertColumn(); }},
  {key::CtrlX,        key::CtrlX,        "delete a column",                       S, Z, _, _, [](int) { DeleteColumn(); }},
  {key::Ins,          key::Ins,          "insert a blank in the cursor row",      S, _, _, _, [](int) { InsertBlank(); }},
  {key::Del,          key::Del,          "delete a character in the cursor row",  S, _, _, _, [](int) { DeleteCharacter(); }},
  {key::CtrlF1,       key::CtrlF1,       "define a formula",                      S, _, _, W, [](int) { DefineFormulaCommand(); }},
  {key::CtrlF2,       key::CtrlF2,       "formula table editor",                  S, _, _, W, [](int) { FormulaTableEditor(25); }},
  {key::CtrlF9,       key::CtrlF9,       "calculate all formulas",                S, _, _, _, [](int) { CalculateFormulas(); }},
  {key::AltA,         key::AltA,         "define a field",                        S, _, _, _, [](int) { FieldCommand(); }},
  {key::AltF,         key::AltF,         "fill out the form",                     _, _, F, W, FillOutCommand},
  {key::MenuFillFromData, key::MenuFillFromData, "fill the form from a data file", _, _, _, W, [](int) { FillFromDataCommand(); }},
  {key::AltEquals,    key::AltEquals,    "Alt-=: only the save question",         _, _, F, _, nullptr},
  {key::AltP,         key::AltP,         "print preview",                         _, _, _, W, PreviewCommand},
  {key::MenuCompanion, key::MenuCompanion, "run the companion program",        _, _, _, _, [](int) { RunCompanion(); }},
  {key::F1,           key::F1,           "help topic",                            _, _, _, W, HelpCommand},
  {key::F2,           key::F2,           "save the form",                         _, _, _, _, [](int) { SaveCommand(); }},
  {key::CtrlS,        key::CtrlS,        "save the form at once (Ctrl-S)",        _, _, _, _, [](int) { QuickSaveCommand(); }},
  {key::F4,           key::F4,           "load a form",                           _, _, F, _, [](int) { LoadCommand(); }},
  {key::F7,           key::F7,           "new form",                              _, _, F, _, [](int) { NewFormCommand(); }},
  {key::F6,           key::F6,           "print the form",                        _, _, _, _, [](int) { PrintForm(); }},
  {key::F8,           key::F8,           "show the printer control codes",        _, _, _, W, [](int) { PrinterCodesViewer(); }},
  {key::F9,           key::F9,           "next box style",                        _, _, _, _, NextBoxStyle},
  {key::F10,          key::F10,          "next shade character",                  _, _, _, _, NextShadeChar},
  {key::Home,         key::PgDn,         "move the cursor",                       _, _, _, _, MoveCursorCommand},
  {key::TabCommand,   key::TabCommand,    "move the cursor (Tab)",                 _, _, _, _, MoveCursorCommand},
  {key::ShiftTab,     key::ShiftTab,     "move the cursor (Shift-Tab)",           _, _, _, _, MoveCursorCommand},
  {key::CtrlLeft,     key::CtrlRight,    "move the cursor (Ctrl-Left, Ctrl-Right)", _, _, _, _, MoveCursorCommand},
};
// clang-format on

}  // namespace

// The table entry for `key`, or null when the code is no command.
const EditorCommand* FindCommand(int key) {
  // The rows are tried from the top and the first match wins, so order matters as soon as two
  // ranges share a code: a single key that lies inside a range needs its row above that range.
  // Ranges go by the numeric values in console/keycode.h, so Home to PgDn takes in every code
  // between those two, and renumbering or adding keys there can change which command runs.
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [key](const EditorCommand& c) {
    // Sorting the two ends lets a row name its keys in keyboard order even where the codes run the
    // other way. With from 10 and to 5, key 7 passes as 5 <= 7 <= 10, while a plain from-to test
    // would fail at 7 >= 10. Both ends count, so a row with equal ends matches exactly one code.
    return key >= std::min(c.from, c.to) && key <= std::max(c.from, c.to);
  });
  // The pointer leads into the constant table, so it stays valid for the whole run and must not be
  // freed. Null means that no row matched, which differs from a row whose run is null: Ctrl-A is
  // found and its snapshot column still applies, though there is no handler to call. Callers
  // therefore test the pointer first and then run.
  return it == std::end(kCommands) ? nullptr : &*it;
}
