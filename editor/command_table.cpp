// The editor's one command table: KeyCode to handler, with the per-command
// facts (undo snapshot, save first, full screen) as columns.
#include "editor/command_table.h"

#include <algorithm>
#include <iterator>

#include "editor/block_commands.h"
#include "editor/cbk.h"
#include "editor/editing.h"
#include "editor/form_file.h"
#include "editor/formula_define.h"
#include "editor/formula_table.h"
#include "fillprint/print_command.h"
#include "tools/big_text.h"
#include "tools/calculate.h"
#include "tools/options.h"

namespace {

constexpr bool S = true;   // snapshot
constexpr bool Z = true;   // saves the size
constexpr bool F = true;   // saves first
constexpr bool W = true;   // full screen (whole screen saved and restored)
constexpr bool _ = false;

// clang-format off
const EditorCommand kCommands[] = {
  // from     to      name                                    snap size first full  handler
  {27,       27,     "leave the program (Esc, right button)", _, _, F, _, LeaveProgram},
  {-27,      -27,    "leave the program (File menu)",         _, _, F, _, LeaveProgram},
  {-16,      -16,    "leave the program (Alt-Q)",             _, _, _, _, LeaveProgram},
  {-24,      -24,    "options",                               _, _, _, _, OptionsCommand},
  {-22,      -22,    "undo",                                  _, _, _, _, [](int) { Undo(); }},
  {-19,      -19,    "repeat the last command (replaced before dispatch)", _, _, _, _, nullptr},
  {-38,      -38,    "grid of lines",                         S, _, _, _, [](int) { GridCommand(); }},
  {-32,      -32,    "draw a line or box (Alt-D)",            S, _, _, _, DrawCommand},
  {-48,      -48,    "draw a line or box (Alt-B)",            S, _, _, _, DrawCommand},
  {-35,      -35,    "draw a line or box (Alt-H)",            S, _, _, _, DrawCommand},
  {-47,      -47,    "draw a line or box (Alt-V)",            S, _, _, _, DrawCommand},
  {-36,      -36,    "character chooser, place the character", S, _, _, W, [](int) { PlaceChosenCharacter(); }},
  {-17,      -17,    "draw with the character under the cursor", S, _, _, _, [](int) { DrawWithCharacterCommand(); }},
  {-46,      -46,    "copy a block",                          S, _, _, _, BlockCommand},
  {-50,      -50,    "move a block",                          S, _, _, _, BlockCommand},
  {-5003,    -5003,  "centre a block",                        S, _, _, _, BlockCommand},
  {-31,      -31,    "shade a marked area",                   S, _, _, _, [](int) { ShadeCommand(); }},
  {-18,      -18,    "erase a marked area",                   S, _, _, _, [](int) { EraseCommand(); }},
  {-44,      -44,    "place the shading delimiter 247",       _, _, _, _, [](int) { PlaceCode(247); }},
  {-34,      -34,    "place the tab stop 252",                S, _, _, _, [](int) { PlaceCode(252); }},
  {-5016,    -5016,  "place the picture marker 3",            _, _, _, _, [](int) { PlaceCode(3); }},
  {-84,      -93,    "place a printer-code marker (Shift-F1..F10)", S, _, _, _, [](int k) { PlaceCode(PlaceCodeForKey(k)); }},
  {-104,     -113,   "place a printer-code marker (Alt-F1..F10)",   _, _, _, _, [](int k) { PlaceCode(PlaceCodeForKey(k)); }},
  {-120,     -129,   "place a printer-code marker (Alt-1..Alt-0)",  _, _, _, _, [](int k) { PlaceCode(PlaceCodeForKey(k)); }},
  {-20,      -20,    "text entry",                            S, _, _, _, [](int) { TextEntry(); }},
  {-5001,    -5001,  "Ctrl-A: snapshot only",                 S, _, _, _, nullptr},
  {-5002,    -5002,  "big text",                              S, _, _, W, [](int) { BigTextCommand(); }},
  {-5004,    -5004,  "today's date at the cursor",            S, _, _, _, [](int) { DateStamp(); }},
  {-5005,    -5005,  "Ctrl-E: snapshot only",                 S, _, _, _, nullptr},
  {-5020,    -5020,  "the time at the cursor",                S, _, _, _, [](int) { TimeStamp(); }},
  {-23,      -23,    "insert a row",                          S, Z, _, _, [](int) { InsertRow(); }},
  {-45,      -45,    "delete a row",                          S, Z, _, _, [](int) { DeleteRow(); }},
  {-5009,    -5009,  "insert a column",                       S, Z, _, _, [](int) { InsertColumn(); }},
  {-5024,    -5024,  "delete a column",                       S, Z, _, _, [](int) { DeleteColumn(); }},
  {-82,      -82,    "insert a blank in the cursor row",      S, _, _, _, [](int) { InsertBlank(); }},
  {-83,      -83,    "delete a character in the cursor row",  S, _, _, _, [](int) { DeleteCharacter(); }},
  {-5094,    -5094,  "define a formula",                      S, _, _, W, [](int) { DefineFormulaCommand(); }},
  {-5095,    -5095,  "formula table editor",                  S, _, _, W, [](int) { FormulaTableEditor(25); }},
  {-5102,    -5102,  "calculate all formulas",                S, _, _, _, [](int) { CalculateFormulas(); }},
  {-30,      -30,    "define a field",                        S, _, _, _, [](int) { FieldCommand(); }},
  {-33,      -33,    "fill out the form",                     _, _, F, W, FillOutCommand},
  {-131,     -131,   "Alt-=: only the save question",         _, _, F, _, nullptr},
  {-25,      -25,    "print preview",                         _, _, _, W, PreviewCommand},
  {-250,     -250,   "run the companion program",             _, _, _, _, [](int) { RunCompanion(); }},
  {-59,      -59,    "help topic",                            _, _, _, W, HelpCommand},
  {-60,      -60,    "save the form",                         _, _, _, _, [](int) { SaveCommand(); }},
  {-62,      -62,    "load a form",                           _, _, F, _, [](int) { LoadCommand(); }},
  {-65,      -65,    "new form",                              _, _, F, _, [](int) { NewFormCommand(); }},
  {-64,      -64,    "print the form",                        _, _, _, _, [](int) { PrintForm(); }},
  {-66,      -66,    "show the printer control codes",        _, _, _, W, [](int) { PrinterCodesViewer(); }},
  {-67,      -67,    "next box style",                        _, _, _, _, NextBoxStyle},
  {-68,      -68,    "next shade character",                  _, _, _, _, NextShadeChar},
  {-71,      -81,    "move the cursor",                       _, _, _, _, MoveCursorCommand},
  {-9,       -9,     "move the cursor (Tab)",                 _, _, _, _, MoveCursorCommand},
  {-15,      -15,    "move the cursor (Shift-Tab)",           _, _, _, _, MoveCursorCommand},
  {-5115,    -5116,  "move the cursor (Ctrl-Left, Ctrl-Right)", _, _, _, _, MoveCursorCommand},
};
// clang-format on

}  // namespace

// The table entry for `key`, or null when the code is no command.
const EditorCommand* FindCommand(int key) {
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [key](const EditorCommand& c) {
    return key >= std::min(c.from, c.to) && key <= std::max(c.from, c.to);
  });
  return it == std::end(kCommands) ? nullptr : &*it;
}
