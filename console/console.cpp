// Console services over the screen model. (Placeholder bodies until the
// console layer lands.)
#include "console/console.h"

namespace {
ScreenModel g_screen;
ConsoleBackend* g_backend = nullptr;
}  // namespace

void SetBackend(ConsoleBackend* backend) { g_backend = backend; }
ConsoleBackend* Backend() { return g_backend; }
ScreenModel& Screen() { return g_screen; }
void ResetConsole() { g_screen = ScreenModel(); }
void Flush() {}
int SetScreenLines(int) { return g_screen.rows; }
int VideoAdapter() { return 7; }
VideoStateInfo VideoState() { return {}; }
std::vector<uint8_t> RomFont(int) { return {}; }
void WriteText(int, int, int, std::string_view) {}
std::string ReadScreenText(int, int, int) { return {}; }
void WriteRowSlice(const uint8_t*, int, int, int, int, int, int, int) {}
void PutCells(int, int, int, int, int, const uint16_t*) {}
void DrawBox(std::string_view, int, int, int, int, int, int, int, int, int, int) {}
void SaveRect(int, int, int, int, CellBuffer&) {}
void RestoreRect(int, int, int, int, const uint16_t*, size_t) {}
void SetBrightBackground(int) {}
void ClearScreen(int) {}
void LocateCursor(int, int) {}
void ShowCursor(bool) {}
void SetCursorShape(int, int) {}
void GetCursorShape(int& s, int& e) { s = 6; e = 7; }
int WaitKey(int&, int&) { return 27; }
int PollKey(int&, int&) { return 0; }
void StuffKeys(std::string_view) {}
int KeyCodeOf(const Keystroke& k) { return k.ch ? k.ch : -k.scan; }
int MouseReset() { return 0; }
bool MousePresent() { return false; }
void MouseShow() {}
void MouseHide() {}
void MouseMoveTo(int, int) {}
void MouseLimits(int, int, int, int) {}
void MouseTextCursor(int, int) {}
MousePressResult MousePressInfo(int) { return {}; }
void MouseHitTable(const std::vector<HitRect>&, int, int&, int&, int&, int&) {}
bool TakeKeystroke(Keystroke&) { return false; }
bool KeystrokePending() { return false; }
int MouseButtons(int&, int&) { return 0; }
long Ticks() { return 0; }
int FirstChar(std::string_view t) { return t.empty() ? -1 : (unsigned char)t.front(); }
int LastChar(std::string_view t) { return t.empty() ? -1 : (unsigned char)t.back(); }
int CharAt(std::string_view t, int n) { return (n < 1 || n > (int)t.size()) ? -1 : (unsigned char)t[n - 1]; }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
