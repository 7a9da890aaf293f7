// Decoding of terminal input (through libtermkey) into PC keystrokes and
// mouse events.
#include "console/key_decoder.h"

#include <termkey.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "console/cp437.h"

namespace {

// Scan codes of the Alt-letter keys, a to z.
constexpr uint8_t kAltLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Scan codes of Alt with the punctuation keys of the main block.
int AltPunctuationScan(long ch) {
  switch (ch) {
    case '-': return 130;
    case '=': return 131;
    case '[': return 26;
    case ']': return 27;
    case ';': return 39;
    case '\'': return 40;
    case '`': return 41;
    case '\\': return 43;
    case ',': return 51;
    case '.': return 52;
    case '/': return 53;
    default: return 0;
  }
}

// Answers the terminfo strings libtermkey asks for. key_mouse is withheld:
// a terminfo entry whose key_mouse is the SGR prefix ("\e[<") makes the
// library read SGR reports as old-style ones; its own CSI parser reads them
// right.
const char* TerminfoHook(const char* name, const char* value, void*) {
  if (name && std::strcmp(name, "key_mouse") == 0) return nullptr;
  return value;
}

Keystroke Extended(int scan, bool ctrl) { return Keystroke{0, static_cast<uint8_t>(scan), ctrl}; }

// A function key (libtermkey numbers F13..F63 for the modified F1..F12 of
// the terminfo entry; the Linux console's F11..F20 are its Shift-F1..F10)
// as the PC reports it.
bool FunctionKey(int number, int mods, bool linuxConsole, Keystroke& k) {
  if (linuxConsole && number >= 11 && number <= 20) {
    number -= 10;
    mods |= TERMKEY_KEYMOD_SHIFT;
  } else if (number > 12 && number <= 72) {
    static constexpr int kGroupMods[] = {
        0,
        TERMKEY_KEYMOD_SHIFT,
        TERMKEY_KEYMOD_CTRL,
        TERMKEY_KEYMOD_CTRL | TERMKEY_KEYMOD_SHIFT,
        TERMKEY_KEYMOD_ALT,
        TERMKEY_KEYMOD_ALT | TERMKEY_KEYMOD_SHIFT,
    };
    mods |= kGroupMods[(number - 1) / 12];
    number = (number - 1) % 12 + 1;
  }
  if (number < 1 || number > 12) return false;
  bool ctrl = mods & TERMKEY_KEYMOD_CTRL;
  int scan;
  if (number <= 10) {
    int base = (mods & TERMKEY_KEYMOD_ALT) ? 104 : ctrl ? 94 : (mods & TERMKEY_KEYMOD_SHIFT) ? 84 : 59;
    scan = base + number - 1;
  } else {
    int base = (mods & TERMKEY_KEYMOD_ALT) ? 139 : ctrl ? 137 : (mods & TERMKEY_KEYMOD_SHIFT) ? 135 : 133;
    scan = base + number - 11;
  }
  k = Extended(scan, ctrl);
  return true;
}

// A cursor or editing key, with the PC's own scan codes for its Ctrl and
// Alt forms (Ctrl-Up 141, Ctrl-Down 145, Ctrl-Ins 146, Ctrl-Del 147).
bool CursorKey(TermKeySym sym, int mods, Keystroke& k) {
  struct Scans { TermKeySym sym; int plain, ctrl, alt; };
  static constexpr Scans kTable[] = {
      {TERMKEY_SYM_HOME, 71, 119, 151},     {TERMKEY_SYM_FIND, 71, 119, 151},
      {TERMKEY_SYM_UP, 72, 141, 152},       {TERMKEY_SYM_PAGEUP, 73, 132, 153},
      {TERMKEY_SYM_LEFT, 75, 115, 155},     {TERMKEY_SYM_RIGHT, 77, 116, 157},
      {TERMKEY_SYM_END, 79, 117, 159},      {TERMKEY_SYM_SELECT, 79, 117, 159},
      {TERMKEY_SYM_DOWN, 80, 145, 160},     {TERMKEY_SYM_PAGEDOWN, 81, 118, 161},
      {TERMKEY_SYM_INSERT, 82, 146, 162},   {TERMKEY_SYM_DELETE, 83, 147, 163},
  };
  for (const Scans& s : kTable) {
    if (s.sym != sym) continue;
    bool ctrl = mods & TERMKEY_KEYMOD_CTRL;
    int scan = ctrl ? s.ctrl : (mods & TERMKEY_KEYMOD_ALT) ? s.alt : s.plain;
    k = Extended(scan, ctrl);
    return true;
  }
  return false;
}

// Tab, Enter, Backspace and Esc with their modifiers; other named keys.
bool SymbolKey(TermKeySym sym, int mods, Keystroke& k) {
  bool ctrl = mods & TERMKEY_KEYMOD_CTRL;
  bool alt = mods & TERMKEY_KEYMOD_ALT;
  bool shift = mods & TERMKEY_KEYMOD_SHIFT;
  switch (sym) {
    case TERMKEY_SYM_TAB:
      if (alt) k = Extended(165, ctrl);
      else if (ctrl) k = Extended(148, true);
      else if (shift) k = Extended(15, false);
      else k = Keystroke{9, 0, false};
      return true;
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER:
      if (alt) k = Extended(28, ctrl);
      else if (ctrl) k = Keystroke{10, 0, true};
      else k = Keystroke{13, 0, false};
      return true;
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
      if (alt) k = Extended(14, ctrl);
      else if (ctrl) k = Keystroke{127, 0, true};
      else k = Keystroke{8, 0, false};
      return true;
    case TERMKEY_SYM_ESCAPE:
      if (alt) k = Extended(1, ctrl);
      else k = Keystroke{27, 0, ctrl};
      return true;
    case TERMKEY_SYM_SPACE:  // Space with Alt or Ctrl is still the character
      k = Keystroke{32, 0, ctrl};
      return true;
    default:
      return CursorKey(sym, mods, k);
  }
}

// A character key. `rawLength` is how many input bytes it took, which tells
// the Backspace byte 8 (one byte) from a Ctrl-H the terminal reports apart.
bool CharacterKey(const KeyDecoder& d, long ch, int mods, size_t rawLength, Keystroke& k) {
  bool ctrl = mods & TERMKEY_KEYMOD_CTRL;
  if ((mods & TERMKEY_KEYMOD_ALT) && ch == ' ') {  // Alt-Space is Space, as on the PC
    k = Keystroke{32, 0, ctrl};
    return true;
  }
  if (mods & TERMKEY_KEYMOD_ALT) {
    int scan = 0;
    if (ch >= 'a' && ch <= 'z') scan = kAltLetterScan[ch - 'a'];
    else if (ch >= 'A' && ch <= 'Z') scan = kAltLetterScan[ch - 'A'];
    else if (ch >= '1' && ch <= '9') scan = 120 + (ch - '1');
    else if (ch == '0') scan = 129;
    else scan = AltPunctuationScan(ch);
    if (scan == 0) return false;
    k = Extended(scan, ctrl);
    return true;
  }
  if (ctrl) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
      int code = (ch | 0x20) - 'a' + 1;
      if (code == 8 && rawLength == 1) k = Keystroke{8, 0, false};  // byte 8: Backspace
      else k = Keystroke{static_cast<uint8_t>(code), 0, true};
      return true;
    }
    if (ch >= '[' && ch <= '_') {  // Ctrl-[ .. Ctrl-_ : codes 27..31
      k = Keystroke{static_cast<uint8_t>(ch - 0x40), 0, true};
      return true;
    }
  }
  int code;
  if (!d.utf8 && ch >= 128 && ch < 256) {
    // A byte of the terminal's character set.
    locale_t previous = d.charset ? uselocale(d.charset) : static_cast<locale_t>(0);
    wint_t wide = btowc(static_cast<int>(ch));
    if (previous) uselocale(previous);
    if (wide == WEOF) return false;
    ch = static_cast<long>(wide);
  }
  if (ch >= 32 && ch < 127) code = static_cast<int>(ch);
  else if (ch < 128) return false;
  else code = UnicodeToCp437(static_cast<char32_t>(ch));
  // A typed character whose glyph sits among the control codes (the PC
  // symbols 1-31) would act as Enter, Esc and the like; it is not taken.
  if (code < 32) return false;
  k = Keystroke{static_cast<uint8_t>(code), 0, ctrl};
  return true;
}

// A mouse report: moves the pointer and updates the buttons held.
bool MouseEvent(KeyDecoder& d, const TermKeyKey& key, InputEvent& ev) {
  TermKeyMouseEvent kind;
  int button = 0, line = 0, col = 0;
  if (termkey_interpret_mouse(d.tk, &key, &kind, &button, &line, &col) != TERMKEY_RES_KEY) return false;
  d.mouseRow = line;
  d.mouseCol = col;
  d.pointerRow = std::clamp(line, 1, kMaxScreenRows);
  d.pointerCol = std::clamp(col, 1, kScreenCols);
  if (kind == TERMKEY_MOUSE_PRESS && (button == 4 || button == 5)) {
    // The wheel scrolls as the Up and Down keys do.
    ev = InputEvent{};
    ev.type = InputEvent::Type::Key;
    ev.key = Keystroke{0, static_cast<uint8_t>(button == 4 ? 72 : 80), false};
    return true;
  }
  int bit = button == 1 ? kButtonLeft : button == 2 ? kButtonMiddle : button == 3 ? kButtonRight : 0;
  switch (kind) {
    case TERMKEY_MOUSE_PRESS:
    case TERMKEY_MOUSE_DRAG:
      d.buttons |= bit;
      break;
    case TERMKEY_MOUSE_RELEASE:
      // A release without a button is motion with no button held.
      if (button == 0) d.buttons = 0;
      else d.buttons &= ~bit;
      break;
    default:
      break;
  }
  ev = InputEvent{};
  ev.type = InputEvent::Type::Mouse;
  ev.row = d.pointerRow;
  ev.col = d.pointerCol;
  ev.buttons = d.buttons;
  return true;
}

// Turns one libtermkey key into an event; false for keys without a PC form.
bool Translate(KeyDecoder& d, const TermKeyKey& key, size_t rawLength, InputEvent& ev) {
  int mods = key.modifiers & (TERMKEY_KEYMOD_SHIFT | TERMKEY_KEYMOD_ALT | TERMKEY_KEYMOD_CTRL);
  Keystroke k;
  bool ok = false;
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE: ok = CharacterKey(d, key.code.codepoint, mods, rawLength, k); break;
    case TERMKEY_TYPE_FUNCTION: ok = FunctionKey(key.code.number, mods, d.linuxConsole, k); break;
    case TERMKEY_TYPE_KEYSYM: ok = SymbolKey(key.code.sym, mods, k); break;
    case TERMKEY_TYPE_MOUSE: return MouseEvent(d, key, ev);
    case TERMKEY_TYPE_UNKNOWN_CSI: {
      // Focus reports (CSI I, CSI O) are noted for the backend.
      long args[4];
      size_t nargs = 4;
      unsigned long command = 0;
      if (termkey_interpret_csi(d.tk, &key, args, &nargs, &command) == TERMKEY_RES_KEY) {
        if (command == 'I') d.focus = 1;
        if (command == 'O') d.focus = -1;
      }
      return false;
    }
    default: break;
  }
  if (!ok) return false;
  ev = InputEvent{};
  ev.type = InputEvent::Type::Key;
  ev.key = k;
  return true;
}

// Bytes held in the library's buffer.
size_t Buffered(const KeyDecoder& d) {
  return termkey_get_buffer_size(d.tk) - termkey_get_buffer_remaining(d.tk);
}

}  // namespace

bool OpenKeyDecoder(KeyDecoder& d, const char* term) {
  CloseKeyDecoder(d);
  int flags = TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CTRLC | TERMKEY_FLAG_CONVERTKP |
              TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_NOSTART;
  d.tk = termkey_new_abstract(term && *term ? term : "xterm", flags);
  if (!d.tk) return false;
  termkey_hook_terminfo_getstr(d.tk, TerminfoHook, nullptr);
  if (!termkey_start(d.tk)) {
    CloseKeyDecoder(d);
    return false;
  }
  termkey_set_waittime(d.tk, kEscapeWaitMs);
  termkey_set_canonflags(d.tk, termkey_get_canonflags(d.tk) | TERMKEY_CANON_DELBS);
  d.pointerRow = d.pointerCol = 1;
  d.buttons = 0;
  d.mouseRow = d.mouseCol = 0;
  d.focus = 0;
  d.utf8 = true;
  d.charset = static_cast<locale_t>(0);
  d.linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
  return true;
}

void SetKeyDecoderCharset(KeyDecoder& d, bool utf8, locale_t charset) {
  d.utf8 = utf8;
  d.charset = charset;
  if (!d.tk) return;
  int flags = termkey_get_flags(d.tk) & ~(TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_RAW);
  termkey_set_flags(d.tk, flags | (utf8 ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW));
}

void CloseKeyDecoder(KeyDecoder& d) {
  if (d.tk) termkey_destroy(d.tk);
  d.tk = nullptr;
}

size_t KeyDecoderSpace(const KeyDecoder& d) { return d.tk ? termkey_get_buffer_remaining(d.tk) : 0; }

size_t PushKeyBytes(KeyDecoder& d, std::string_view bytes) {
  if (!d.tk || bytes.empty()) return 0;
  return termkey_push_bytes(d.tk, bytes.data(), bytes.size());
}

DecodeResult DecodeNext(KeyDecoder& d, InputEvent& ev, bool force) {
  if (!d.tk) return DecodeResult::Empty;
  for (;;) {
    size_t before = Buffered(d);
    TermKeyKey key;
    TermKeyResult r = force ? termkey_getkey_force(d.tk, &key) : termkey_getkey(d.tk, &key);
    if (r == TERMKEY_RES_AGAIN) return DecodeResult::Incomplete;
    if (r != TERMKEY_RES_KEY) return DecodeResult::Empty;
    size_t used = before - Buffered(d);
    if (Translate(d, key, used, ev)) return DecodeResult::Event;
  }
}
