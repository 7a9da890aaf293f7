// The editor's own commands (the others belong to their families in
// commands/) and the screen frame around the form window.
#pragma once

// The screen frame, title row and samples around the form window.
void DrawEditorFrame();
// Switches the screen lines (25, 43, 50) and fixes the window; refusal
// falls back to 25 lines with the ErrorBeep.
void SwitchScreenLines(int lines);

// The editor's own commands (the others belong to their families).
void LeaveProgram(int key);        // Esc, right button, Alt-Q: the exit question
void OptionsCommand(int key);      // Alt-O
void FillOutCommand(int key);      // Alt-F
void PreviewCommand(int key);      // Alt-P
void HelpCommand(int key);         // F1: topic = the Help menu item chosen
void NextBoxStyle(int key);        // F9
void NextShadeChar(int key);       // F10
void MoveCursorCommand(int key);   // cursor keys, Tab, Shift-Tab, Ctrl-Left/Right
void RedrawScreen(int key);        // Ctrl-L: the terminal repainted from scratch
// After text typing ended by Ctrl-S or F2 (TextEntry's result): that save.
void SaveAfterTyping(int key);
