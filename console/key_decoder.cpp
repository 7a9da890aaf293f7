// Decoding of terminal input into PC keystrokes, mouse events and paste
// edges: a tokenizer that cuts the byte stream into sequences, the
// terminal's own key strings (terminfo) looked up first, and the generic
// xterm, VT220, rxvt and Linux console rules for everything else.
#include "console/key_decoder.h"

#include <algorithm>
#include <cwchar>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"

namespace {

constexpr size_t kMaxPending = 64 * 1024;  // bytes held before the decoder refuses more
constexpr size_t kMaxSequence = 64;        // a longer escape sequence is dropped
constexpr size_t kMaxAnswer = 512;         // a longer DCS string is no answer
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;
constexpr char kEsc = '\x1b';
constexpr char kPasteBegin[] = "\x1b[200~";
constexpr char kPasteEnd[] = "\x1b[201~";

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

Keystroke Extended(int scan, bool ctrl) { return Keystroke{0, static_cast<uint8_t>(scan), ctrl}; }

// Function key F1..F12 with modifiers as the PC reports it.
Keystroke FunctionKey(int number, int mods) {
  bool ctrl = mods & kCtrl;
  int scan;
  if (number <= 10) {
    int base = (mods & kAlt) ? 104 : ctrl ? 94 : (mods & kShift) ? 84 : 59;
    scan = base + number - 1;
  } else {
    int base = (mods & kAlt) ? 139 : ctrl ? 137 : (mods & kShift) ? 135 : 133;
    scan = base + number - 11;
  }
  return Extended(scan, ctrl);
}

// The cursor and editing keys.
enum class Pad { Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del };

// The cursor key a final letter of an SS3 or CSI sequence names: A up, B
// down, C right, D left, H home, F end; false for any other letter.
bool CursorFinal(char final, Pad& pad) {
  switch (final) {
    case 'A': pad = Pad::Up; return true;
    case 'B': pad = Pad::Down; return true;
    case 'C': pad = Pad::Right; return true;
    case 'D': pad = Pad::Left; return true;
    case 'H': pad = Pad::Home; return true;
    case 'F': pad = Pad::End; return true;
    default: return false;
  }
}

// A cursor or editing key with the PC's own scan codes for its Ctrl and Alt
// forms (Ctrl-Up 141, Ctrl-Down 145, Ctrl-Ins 146, Ctrl-Del 147).
Keystroke PadKey(Pad key, int mods) {
  struct Scans { int plain, ctrl, alt; };
  static constexpr Scans kTable[] = {{71, 119, 151}, {72, 141, 152}, {73, 132, 153},
                                     {75, 115, 155}, {77, 116, 157}, {79, 117, 159},
                                     {80, 145, 160}, {81, 118, 161}, {82, 146, 162},
                                     {83, 147, 163}};
  const Scans& s = kTable[static_cast<int>(key)];
  bool ctrl = mods & kCtrl;
  return Extended(ctrl ? s.ctrl : (mods & kAlt) ? s.alt : s.plain, ctrl);
}

// A character key with modifiers (code point `ch`); false when the PC has no
// form of it. `lone` marks a character that came as one byte of its own,
// which tells the Backspace byte 8 from a Ctrl-H the terminal reports apart.
bool CharacterKey(long ch, int mods, bool lone, Keystroke& k) {
  bool ctrl = mods & kCtrl;
  if (ch == ' ') {  // Space with Alt or Ctrl is still the character
    k = Keystroke{32, 0, ctrl};
    return true;
  }
  if (mods & kAlt) {
    int scan = 0;
    if (ch >= 'a' && ch <= 'z') scan = kAltLetterScan[ch - 'a'];
    else if (ch >= 'A' && ch <= 'Z') scan = kAltLetterScan[ch - 'A'];
    else if (ch >= '1' && ch <= '9') scan = 120 + static_cast<int>(ch - '1');
    else if (ch == '0') scan = 129;
    else scan = AltPunctuationScan(ch);
    if (scan == 0) return false;
    k = Extended(scan, ctrl);
    return true;
  }
  if (ctrl) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
      int code = static_cast<int>((ch | 0x20) - 'a' + 1);
      if (code == 8 && lone) k = Keystroke{8, 0, false};
      else k = Keystroke{static_cast<uint8_t>(code), 0, true};
      return true;
    }
    if (ch >= '[' && ch <= '_') {  // Ctrl-[ .. Ctrl-_ : codes 27..31
      k = Keystroke{static_cast<uint8_t>(ch - 0x40), 0, true};
      return true;
    }
  }
  int code;
  if (ch >= 32 && ch < 127) code = static_cast<int>(ch);
  else if (ch < 128) return false;
  else code = UnicodeToCp437(static_cast<char32_t>(ch));
  // A typed character whose glyph sits among the control codes (the PC
  // symbols 1-31) would act as Enter, Esc and the like; it is not taken.
  if (code < 32) return false;
  k = Keystroke{static_cast<uint8_t>(code), 0, ctrl};
  return true;
}

// Tab, Enter, Backspace and Esc with modifiers (from CSI u and
// modifyOtherKeys reports, or Alt as an Esc prefix).
bool SpecialKey(long code, int mods, Keystroke& k) {
  bool ctrl = mods & kCtrl, alt = mods & kAlt, shift = mods & kShift;
  switch (code) {
    case 9:
      if (alt) k = Extended(165, ctrl);
      else if (ctrl) k = Extended(148, true);
      else if (shift) k = Extended(15, false);
      else k = Keystroke{9, 0, false};
      return true;
    case 13:
      if (alt) k = Extended(28, ctrl);
      else if (ctrl) k = Keystroke{10, 0, true};
      else k = Keystroke{13, 0, false};
      return true;
    case 8:
    case 127:
      if (alt) k = Extended(14, ctrl);
      else if (ctrl) k = Keystroke{127, 0, true};
      else k = Keystroke{8, 0, false};
      return true;
    case 27:
      if (alt) k = Extended(1, ctrl);
      else k = Keystroke{27, 0, ctrl};
      return true;
    default:
      return false;
  }
}

// A control byte typed on its own: Ctrl-letters, Tab, Enter, Backspace,
// line feed as Ctrl-Enter.
bool ControlByte(unsigned char b, int mods, Keystroke& k) {
  if (b == 9 || b == 13 || b == 127 || b == 27) return SpecialKey(b, mods, k);
  if (b == 8) return (mods & kAlt) ? SpecialKey(8, mods, k) : (k = Keystroke{8, 0, false}, true);
  if (b == 10) {
    if (mods & kAlt) return SpecialKey(13, mods | kCtrl, k);
    k = Keystroke{10, 0, true};
    return true;
  }
  if (b == 0) return CharacterKey(' ', mods | kCtrl, true, k);
  if (b <= 26) return CharacterKey('a' + b - 1, mods | kCtrl, true, k);
  return CharacterKey('[' + (b - 27), mods | kCtrl, true, k);  // 28..31
}

// The Unicode value of byte `b` in the decoder's single-byte character set;
// -1 when it stands for no character there.
long CharsetChar(const KeyDecoder& d, unsigned char b) {
  locale_t previous = d.charset ? uselocale(d.charset) : static_cast<locale_t>(0);
  wint_t wide = btowc(b);
  if (previous) uselocale(previous);
  return wide == WEOF ? -1 : static_cast<long>(wide);
}

// Length of the UTF-8 sequence that starts with `lead`; 0 for a byte that
// cannot start one.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one UTF-8 character of length `n` at `s`; -1 when it is malformed.
long Utf8Value(const char* s, size_t n) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (n == 1) return b(0);
  long v = b(0) & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return -1;
    v = (v << 6) | (b(i) & 0x3F);
  }
  static constexpr long kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return -1;
  return v;
}

// Modifier bits of an xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...;
// meta counts as Alt).
int XtermMods(int param) {
  if (param < 2) return 0;
  int bits = param - 1;
  return (bits & 1 ? kShift : 0) | (bits & (2 | 8) ? kAlt : 0) | (bits & 4 ? kCtrl : 0);
}

// One cut-out escape sequence.
struct Sequence {
  enum class Kind { CSI, SS3, LinuxF, X10Mouse, Other } kind = Kind::Other;
  char marker = 0;         // CSI private marker (< = > ?), 0 for none
  std::vector<int> params; // -1 for an empty parameter
  std::string intermediates;
  char final = 0;
  bool malformed = false;  // cut short by a byte that cannot stand in it
};

enum class Cut { Done, Incomplete };

// Cuts the CSI sequence that starts at s[0..1] = ESC [ ; `length` receives its
// byte count. A byte that cannot stand in a CSI sequence ends it as malformed
// just before that byte.
Cut CutCsi(std::string_view s, size_t& length, Sequence& seq) {
  seq.kind = Sequence::Kind::CSI;
  size_t i = 2;
  if (i >= s.size()) return Cut::Incomplete;
  if (s[i] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    seq.kind = Sequence::Kind::LinuxF;
    if (i + 1 >= s.size()) return Cut::Incomplete;
    seq.final = s[i + 1];
    length = i + 2;
    return Cut::Done;
  }
  if (s[i] == 'M') {  // old mouse report: ESC [ M and three bytes
    seq.kind = Sequence::Kind::X10Mouse;
    if (s.size() < 6) return Cut::Incomplete;
    seq.params = {static_cast<unsigned char>(s[3]) - 32, static_cast<unsigned char>(s[4]) - 32,
                  static_cast<unsigned char>(s[5]) - 32};
    length = 6;
    return Cut::Done;
  }
  if (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?') seq.marker = s[i++];
  int value = -1;
  bool digitsOnly = true;
  for (;; ++i) {
    if (i >= kMaxSequence) {
      seq.malformed = true;
      length = i;
      return Cut::Done;
    }
    if (i >= s.size()) return Cut::Incomplete;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= '0' && c <= '9' && seq.intermediates.empty()) {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 100000);
    } else if ((c == ';' || c == ':') && seq.intermediates.empty()) {
      seq.params.push_back(value);
      value = -1;
      digitsOnly = false;
    } else if (c >= 0x20 && c <= 0x2F) {
      // rxvt ends Shift-keys with "$" (ESC [ 2 3 $): after plain digits it
      // is the final byte, not an intermediate.
      if (c == '$' && seq.intermediates.empty() && digitsOnly && value >= 0 && !seq.marker) {
        seq.params.push_back(value);
        seq.final = '$';
        length = i + 1;
        return Cut::Done;
      }
      seq.intermediates.push_back(static_cast<char>(c));
    } else if (c >= 0x40 && c <= 0x7E) {
      seq.params.push_back(value);
      seq.final = static_cast<char>(c);
      length = i + 1;
      return Cut::Done;
    } else {
      // A byte that cannot stand in the sequence (a control, Esc, a
      // parameter after an intermediate): the sequence so far is dropped.
      seq.malformed = true;
      length = i;
      return Cut::Done;
    }
  }
}

// Cuts the escape sequence at the start of `s` (s[0] is Esc).
Cut CutEscape(std::string_view s, size_t& length, Sequence& seq) {
  if (s.size() < 2) return Cut::Incomplete;
  if (s[1] == '[') return CutCsi(s, length, seq);
  if (s[1] == 'O') {
    seq.kind = Sequence::Kind::SS3;
    size_t i = 2;
    if (i < s.size() && s[i] >= '1' && s[i] <= '9') {  // ESC O 5 P: a modifier digit
      seq.params.push_back(s[i] - '0');
      ++i;
    }
    if (i >= s.size()) return Cut::Incomplete;
    seq.final = s[i];
    length = i + 1;
    return Cut::Done;
  }
  return Cut::Incomplete;  // not reached: Alt prefixes are handled by the caller
}

// Applies a mouse report (button code as SGR and X10 give it, cell, release).
bool MouseReport(KeyDecoder& d, int code, int col, int row, bool release, InputEvent& ev) {
  d.mouseRow = row;
  d.mouseCol = col;
  d.pointerRow = std::clamp(row, 1, kMaxScreenRows);
  d.pointerCol = std::clamp(col, 1, kScreenCols);
  int button = code & 3;
  bool motion = code & 32;
  if (code & 64) {
    if (motion || release) return false;
    // The wheel scrolls as the Up and Down keys do; other wheel buttons are ignored.
    if (button > 1) return false;
    ev = InputEvent{};
    ev.type = InputEvent::Type::Key;
    ev.key = Extended(button == 0 ? 72 : 80, false);
    return true;
  }
  if (code & 128) return false;  // extra buttons
  int bit = button == 0 ? kButtonLeft : button == 1 ? kButtonMiddle : button == 2 ? kButtonRight : 0;
  if (bit == 0) d.buttons = 0;  // motion or a release without a button: none held
  else if (release) d.buttons &= ~bit;
  else d.buttons |= bit;
  ev = InputEvent{};
  ev.type = InputEvent::Type::Mouse;
  ev.row = d.pointerRow;
  ev.col = d.pointerCol;
  ev.buttons = d.buttons;
  return true;
}

// The key of a VT220-style number (ESC [ n ~) with modifiers; false for
// numbers that are no key.
bool TildeKey(int n, int mods, Keystroke& k) {
  switch (n) {
    case 1: case 7: k = PadKey(Pad::Home, mods); return true;
    case 2: k = PadKey(Pad::Ins, mods); return true;
    case 3: k = PadKey(Pad::Del, mods); return true;
    case 4: case 8: k = PadKey(Pad::End, mods); return true;
    case 5: k = PadKey(Pad::PgUp, mods); return true;
    case 6: k = PadKey(Pad::PgDn, mods); return true;
    default: break;
  }
  if (n >= 11 && n <= 15) k = FunctionKey(n - 10, mods);
  else if (n >= 17 && n <= 21) k = FunctionKey(n - 11, mods);
  else if (n == 23 || n == 24) k = FunctionKey(n - 12, mods);
  // VT220 F13..F20 (ESC [ 25 ~ .. ESC [ 34 ~) are Shift-F3..F10 on the
  // keyboards that send them.
  else if (n == 25 || n == 26) k = FunctionKey(n - 22, mods | kShift);
  else if (n >= 28 && n <= 29) k = FunctionKey(n - 23, mods | kShift);
  else if (n >= 31 && n <= 34) k = FunctionKey(n - 24, mods | kShift);
  else return false;
  return true;
}

// The key of a CSI u or modifyOtherKeys report: a character code with
// xterm modifiers.
bool CodeWithMods(int code, int modParam, Keystroke& k) {
  int mods = XtermMods(modParam);
  if (code < 0) return false;
  if (SpecialKey(code, mods, k)) return true;
  if (code < 32) return ControlByte(static_cast<unsigned char>(code), mods, k);
  // Shift is already in the character (A, not a with Shift).
  return CharacterKey(code, mods & ~kShift, false, k);
}

// Reads a cut CSI, SS3 or Linux sequence as a key or mouse event; false
// when it is nothing the program takes.
bool ReadSequence(KeyDecoder& d, const Sequence& s, int extraMods, InputEvent& ev) {
  Keystroke k;
  auto key = [&](Keystroke key) {
    ev = InputEvent{};
    ev.type = InputEvent::Type::Key;
    ev.key = key;
    return true;
  };
  auto param = [&](size_t i, int fallback) {
    return i < s.params.size() && s.params[i] >= 0 ? s.params[i] : fallback;
  };
  if (s.malformed) return false;
  switch (s.kind) {
    case Sequence::Kind::LinuxF:
      if (s.final >= 'A' && s.final <= 'E') return key(FunctionKey(s.final - 'A' + 1, extraMods));
      return false;
    case Sequence::Kind::X10Mouse:
      return MouseReport(d, s.params[0], s.params[1], s.params[2], false, ev);
    case Sequence::Kind::SS3: {
      int mods = XtermMods(param(0, 0)) | extraMods;
      if (Pad pad; CursorFinal(s.final, pad)) return key(PadKey(pad, mods));
      // rxvt: Ctrl with the arrows, as small letters.
      if (Pad pad; s.final >= 'a' && s.final <= 'd' && CursorFinal(static_cast<char>(s.final - 'a' + 'A'), pad))
        return key(PadKey(pad, mods | kCtrl));
      switch (s.final) {
        case 'P': case 'Q': case 'R': case 'S': return key(FunctionKey(s.final - 'P' + 1, mods));
        case 'M': return SpecialKey(13, mods, k) && key(k);
        default: break;
      }
      // The keypad in application mode gives its characters.
      static constexpr char kKeypad[] = "*+,-./0123456789";
      if (s.final >= 'j' && s.final <= 'y') {
        return CharacterKey(kKeypad[s.final - 'j'], mods, false, k) && key(k);
      }
      if (s.final == 'X') return CharacterKey('=', mods, false, k) && key(k);
      return false;
    }
    case Sequence::Kind::CSI:
      break;
    case Sequence::Kind::Other:
      return false;
  }
  if (s.marker == '<' && (s.final == 'M' || s.final == 'm') && s.intermediates.empty() &&
      s.params.size() == 3 && s.params[0] >= 0 && s.params[1] >= 0 && s.params[2] >= 0)
    return MouseReport(d, s.params[0], s.params[1], s.params[2], s.final == 'm', ev);
  if (s.marker || !s.intermediates.empty()) return false;
  // Focus reports (CSI I, CSI O) are noted for the backend.
  if ((s.final == 'I' || s.final == 'O') && param(0, -1) < 0 && s.params.size() <= 1) {
    d.focus = s.final == 'I' ? 1 : -1;
    return false;
  }
  int mods = XtermMods(param(1, 0)) | extraMods;
  if (Pad pad; CursorFinal(s.final, pad)) return key(PadKey(pad, mods));
  // rxvt: Shift with the arrows, as small letters.
  if (Pad pad; s.final >= 'a' && s.final <= 'd' && CursorFinal(static_cast<char>(s.final - 'a' + 'A'), pad))
    return key(PadKey(pad, mods | kShift));
  switch (s.final) {
    case 'P': case 'Q': case 'S': return key(FunctionKey(s.final - 'P' + 1, mods));
    case 'R':  // F3, unless it is a cursor position report (row ; col R)
      if (param(0, 1) != 1) return false;
      return key(FunctionKey(3, mods));
    case 'Z': return key(Extended(15, false));
    case '~':
      if (param(0, 0) == 27 && s.params.size() >= 3)  // modifyOtherKeys
        return CodeWithMods(param(2, -1), param(1, 0), k) && key(k);
      return TildeKey(param(0, 0), mods, k) && key(k);
    // rxvt: "$" Shift, "^" Ctrl, "@" Ctrl-Shift in place of "~".
    case '$': return TildeKey(param(0, 0), mods | kShift, k) && key(k);
    case '^': return TildeKey(param(0, 0), mods | kCtrl, k) && key(k);
    case '@': return TildeKey(param(0, 0), mods | kCtrl | kShift, k) && key(k);
    case 'u': return CodeWithMods(param(0, -1), param(1, 0), k) && key(k);
    default: return false;
  }
}

// The keystroke a terminfo capability name stands for; false for names that
// are no key the program reads. `tenKeys` counts kf11..kf20 as Shift-F1..F10
// (the Linux console and rxvt); otherwise each group of twelve adds a
// modifier (Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift), as xterm does.
bool CapabilityKey(const std::string& name, bool tenKeys, Keystroke& k) {
  struct Named { const char* name; Pad key; int mods; };
  static constexpr Named kNamed[] = {
      {"khome", Pad::Home, 0}, {"kfnd", Pad::Home, 0},  {"kend", Pad::End, 0},
      {"kslt", Pad::End, 0},   {"kpp", Pad::PgUp, 0},   {"knp", Pad::PgDn, 0},
      {"kich1", Pad::Ins, 0},  {"kdch1", Pad::Del, 0},  {"kcuu1", Pad::Up, 0},
      {"kcud1", Pad::Down, 0}, {"kcub1", Pad::Left, 0}, {"kcuf1", Pad::Right, 0},
  };
  for (const Named& n : kNamed)
    if (name == n.name) return k = PadKey(n.key, n.mods), true;
  if (name == "kcbt") return k = Extended(15, false), true;
  if (name == "kent") return k = Keystroke{13, 0, false}, true;
  if (name.size() > 2 && name.compare(0, 2, "kf") == 0) {
    int n = std::atoi(name.c_str() + 2);
    if (n < 1 || n > 63) return false;
    if (tenKeys) {
      if (n > 20) return false;
      k = n <= 10 ? FunctionKey(n, 0) : FunctionKey(n - 10, kShift);
      return true;
    }
    static constexpr int kGroupMods[] = {0, kShift, kCtrl, kCtrl | kShift, kAlt, kAlt | kShift};
    k = FunctionKey((n - 1) % 12 + 1, kGroupMods[(n - 1) / 12]);
    return true;
  }
  // Extended names: kLFT (Shift), kLFT3 (Alt), kLFT5 (Ctrl), ... ; kUP, kDN.
  struct Base { const char* name; Pad key; };
  static constexpr Base kBases[] = {{"kUP", Pad::Up},    {"kDN", Pad::Down},  {"kLFT", Pad::Left},
                                    {"kRIT", Pad::Right}, {"kHOM", Pad::Home}, {"kEND", Pad::End},
                                    {"kPRV", Pad::PgUp},  {"kNXT", Pad::PgDn}, {"kIC", Pad::Ins},
                                    {"kDC", Pad::Del}};
  for (const Base& b : kBases) {
    size_t len = std::strlen(b.name);
    if (name.compare(0, len, b.name) != 0) continue;
    std::string rest = name.substr(len);
    int param = rest.empty() ? 2 : (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '8') ? rest[0] - '0' : 0;
    if (param == 0) return false;
    k = PadKey(b.key, XtermMods(param));
    return true;
  }
  return false;
}

// The Alt form of a function, cursor or editing key read without Alt.
Keystroke WithAlt(Keystroke k) {
  if (k.ch != 0) return k;
  if (k.scan >= 59 && k.scan <= 68) return Extended(k.scan + 45, false);
  if (k.scan >= 84 && k.scan <= 93) return Extended(k.scan + 20, false);
  static constexpr int kPlain[] = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
  for (int i = 0; i < 10; ++i)
    if (k.scan == kPlain[i]) return PadKey(static_cast<Pad>(i), kAlt);
  return k;
}

// Whether a cut CSI sequence is a terminal's answer to a query: device
// attributes (CSI ? ... c) or a mode report (CSI ? ... $ y).
bool IsAnswer(const Sequence& s) {
  if (s.malformed || s.kind != Sequence::Kind::CSI || s.marker != '?') return false;
  return (s.final == 'c' && s.intermediates.empty()) || (s.final == 'y' && s.intermediates == "$");
}

// A finished key event.
DecodeResult KeyEvent(InputEvent& ev, const Keystroke& k) {
  ev = InputEvent{};
  ev.type = InputEvent::Type::Key;
  ev.key = k;
  return DecodeResult::Event;
}

// Takes the next event inside a bracketed paste: text up to the closing
// marker, line breaks (CR, LF, CR LF) as pasted Enter, Tab as a blank.
DecodeResult DecodePasteBytes(KeyDecoder& d, InputEvent& ev, bool force) {
  std::string& p = d.pending;
  while (!p.empty()) {
    if (p[0] == kEsc) {
      size_t n = std::min(p.size(), sizeof kPasteEnd - 1);
      if (p.compare(0, n, kPasteEnd, n) == 0) {
        if (n < sizeof kPasteEnd - 1) {
          if (!force) return DecodeResult::Incomplete;
          p.erase(0, 1);
          continue;
        }
        p.erase(0, n);
        d.pasting = false;
        ev = InputEvent{};
        ev.type = InputEvent::Type::PasteEnd;
        return DecodeResult::Event;
      }
      p.erase(0, 1);  // an Esc inside pasted text is dropped
      continue;
    }
    auto b = static_cast<unsigned char>(p[0]);
    Keystroke k;
    k.pasted = true;
    if (b == '\r' || b == '\n') {
      size_t n = (b == '\r' && p.size() > 1 && p[1] == '\n') ? 2 : 1;
      if (b == '\r' && p.size() == 1 && !force) return DecodeResult::Incomplete;
      p.erase(0, n);
      k.ch = 13;
      return KeyEvent(ev, k);
    }
    if (b == '\t') {
      p.erase(0, 1);
      k.ch = ' ';
      return KeyEvent(ev, k);
    }
    if (!d.utf8 && b >= 0x80) {
      p.erase(0, 1);
      Keystroke typed;
      long ch = CharsetChar(d, b);
      if (ch >= 0 && CharacterKey(ch, 0, false, typed)) {
        typed.pasted = true;
        return KeyEvent(ev, typed);
      }
      continue;
    }
    size_t n = Utf8Length(b);
    if (n == 0 || b < 32 || b == 127) {
      p.erase(0, 1);
      continue;
    }
    if (p.size() < n) {
      if (!force) return DecodeResult::Incomplete;
      p.clear();
      return DecodeResult::Empty;
    }
    long ch = Utf8Value(p.data(), n);
    p.erase(0, ch < 0 ? 1 : n);
    Keystroke typed;
    if (ch >= 0 && CharacterKey(ch, 0, false, typed)) {
      typed.pasted = true;
      return KeyEvent(ev, typed);
    }
  }
  return DecodeResult::Empty;
}

// Takes the next event inside a bracketed paste and counts the bytes it
// used; at kMaxPasteBytes the paste ends.
DecodeResult DecodePaste(KeyDecoder& d, InputEvent& ev, bool force) {
  if (d.pasteBytes >= kMaxPasteBytes) {
    d.pasting = false;
    ev = InputEvent{};
    ev.type = InputEvent::Type::PasteEnd;
    return DecodeResult::Event;
  }
  size_t before = d.pending.size();
  DecodeResult r = DecodePasteBytes(d, ev, force);
  d.pasteBytes += before - d.pending.size();
  return r;
}

// The Alt key a character with the eighth bit stands for (U+00E6 æ is
// Alt-f) when the decoder reads them so; false for other characters.
bool EightBitAltKey(const KeyDecoder& d, long ch, Keystroke& k) {
  if (!d.eightBitAlt || ch <= 0xA0 || ch >= 0xFF) return false;
  return CharacterKey(ch & 0x7F, kAlt, false, k);
}

// Takes one character (UTF-8) at `at` of the pending bytes as a key with
// `mods`; `used` gets its length (0 when incomplete).
bool CharacterAt(const KeyDecoder& d, const std::string& p, size_t at, int mods, bool force,
                 size_t& used, bool& ok, Keystroke& k) {
  auto b = static_cast<unsigned char>(p[at]);
  ok = false;
  if (b < 32 || b == 127) {
    used = 1;
    ok = ControlByte(b, mods, k);
    return true;
  }
  if (!d.utf8 && b >= 0x80) {
    used = 1;
    long ch = CharsetChar(d, b);
    ok = ch >= 0 && (EightBitAltKey(d, ch, k) || CharacterKey(ch, mods, false, k));
    return true;
  }
  size_t n = Utf8Length(b);
  if (n == 0) {
    used = 1;
    return true;
  }
  if (p.size() - at < n) {
    used = force ? p.size() - at : 0;
    return force;
  }
  long ch = Utf8Value(p.data() + at, n);
  used = ch < 0 ? 1 : n;
  ok = ch >= 0 && (EightBitAltKey(d, ch, k) || CharacterKey(ch, mods, n == 1 && mods == 0, k));
  return true;
}

}  // namespace

int EscapeWaitMs() {
  const char* env = std::getenv("ESCDELAY");
  if (env && *env) {
    char* end = nullptr;
    long v = std::strtol(env, &end, 10);
    if (end && *end == '\0' && v >= 0) return static_cast<int>(std::min(v, 10000L));
  }
  return kDefaultEscapeWaitMs;
}

void OpenKeyDecoderWith(KeyDecoder& d, const char* term, const TerminalKeyStrings& keys) {
  CloseKeyDecoder(d);
  d.open = true;
  AddTerminalKeys(d, term, keys);
}

void AddTerminalKeys(KeyDecoder& d, const char* term, const TerminalKeyStrings& keys) {
  std::string name = term ? term : "";
  bool tenKeys = name.rfind("linux", 0) == 0 || name.rfind("rxvt", 0) == 0 ||
                 name.rfind("Eterm", 0) == 0;
  for (const auto& [cap, value] : keys) {
    Keystroke k;
    // Only escape sequences: single bytes (kbs, kspd) are read by the byte
    // rules, and the mouse prefix is no key.
    if (value.size() < 2 || value[0] != kEsc || cap == "kmous") continue;
    if (!CapabilityKey(cap, tenKeys, k)) continue;
    d.terminalKeys.emplace(value, k);  // the first name for a string wins
  }
}

bool OpenKeyDecoder(KeyDecoder& d, const char* term) {
  const char* name = term && *term ? term : "xterm";
  OpenKeyDecoderWith(d, name, TerminfoKeyStrings(name));
  return true;
}

void CloseKeyDecoder(KeyDecoder& d) { d = KeyDecoder{}; }

void SetKeyDecoderCharset(KeyDecoder& d, bool utf8, locale_t charset) {
  d.utf8 = utf8;
  d.charset = charset;
}

size_t KeyDecoderSpace(const KeyDecoder& d) {
  return d.open && d.pending.size() < kMaxPending ? kMaxPending - d.pending.size() : 0;
}

size_t PushKeyBytes(KeyDecoder& d, std::string_view bytes) {
  size_t take = std::min(bytes.size(), KeyDecoderSpace(d));
  d.pending.append(bytes.data(), take);
  return take;
}

void EndPaste(KeyDecoder& d) {
  if (!d.pasting) return;
  d.pasting = false;
  d.pasteEndDue = true;
}

DecodeResult DecodeNext(KeyDecoder& d, InputEvent& ev, bool force) {
  std::string& p = d.pending;
  if (d.pasteEndDue) {
    d.pasteEndDue = false;
    ev = InputEvent{};
    ev.type = InputEvent::Type::PasteEnd;
    return DecodeResult::Event;
  }
  while (!p.empty()) {
    if (d.pasting) {
      DecodeResult r = DecodePaste(d, ev, force);
      if (r != DecodeResult::Empty || d.pasting) return r;
      continue;
    }
    if (p[0] != kEsc) {
      size_t used = 0;
      bool ok = false;
      Keystroke k;
      if (!CharacterAt(d, p, 0, 0, force, used, ok, k)) return DecodeResult::Incomplete;
      p.erase(0, used);
      if (ok) return KeyEvent(ev, k);
      continue;
    }
    // Esc: a sequence, Alt with a key, or Esc alone.
    if (p.size() == 1) {
      if (!force) return DecodeResult::Incomplete;
      p.clear();
      return KeyEvent(ev, Keystroke{27, 0, false});
    }
    // Esc Esc followed by a sequence is that key with Alt (rxvt, Alt as
    // an Esc prefix); Esc Esc otherwise is Esc pressed twice.
    if (p[1] == kEsc && (p.size() < 3 || (p[2] != '[' && p[2] != 'O'))) {
      if (p.size() < 3 && !force) return DecodeResult::Incomplete;
      p.erase(0, 1);
      return KeyEvent(ev, Keystroke{27, 0, false});
    }
    size_t prefix = p[1] == kEsc ? 1 : 0;
    std::string_view rest(p.data() + prefix, p.size() - prefix);
    if (rest[1] == '[' || rest[1] == 'O') {
      size_t length = 0;
      Sequence seq;
      if (CutEscape(rest, length, seq) == Cut::Incomplete) {
        if (!force) return DecodeResult::Incomplete;
        // Torn off: Esc [ and Esc O alone are Alt-[ and Alt-O; a longer
        // piece is dropped.
        bool shortPiece = rest.size() == 2 && !prefix;
        char second = rest[1];
        p.clear();
        if (shortPiece) return KeyEvent(ev, second == '[' ? Extended(26, false) : Extended(24, false));
        return DecodeResult::Empty;
      }
      std::string bytes(rest.substr(0, length));
      p.erase(0, prefix + length);
      if (!prefix && bytes == kPasteBegin) {
        d.pasting = true;
        d.pasteBytes = 0;
        ev = InputEvent{};
        ev.type = InputEvent::Type::PasteBegin;
        return DecodeResult::Event;
      }
      if (bytes == kPasteEnd) continue;  // an end without a beginning
      if (!prefix && IsAnswer(seq)) {
        d.answers += bytes;
        if (seq.final == 'c') d.awaitingAnswers = false;
        continue;
      }
      auto known = d.terminalKeys.find(bytes);
      if (known != d.terminalKeys.end()) {
        Keystroke k = known->second;
        return KeyEvent(ev, prefix ? WithAlt(k) : k);
      }
      if (ReadSequence(d, seq, prefix ? kAlt : 0, ev)) return DecodeResult::Event;
      continue;
    }
    // A DCS answer, whole; a piece of one waits for its rest until the Esc
    // wait has passed (then it was Alt-P and the keys after it).
    if (d.awaitingAnswers && p[1] == 'P') {
      size_t st = p.find("\x1b\\", 2);
      if (st != std::string::npos && st < kMaxAnswer) {
        d.answers.append(p, 0, st + 2);
        p.erase(0, st + 2);
        continue;
      }
      if (st == std::string::npos && p.size() < kMaxAnswer && !force) return DecodeResult::Incomplete;
    }
    // Alt with a character or control key.
    size_t used = 0;
    bool ok = false;
    Keystroke k;
    if (!CharacterAt(d, p, 1, kAlt, force, used, ok, k)) return DecodeResult::Incomplete;
    p.erase(0, 1 + used);
    if (ok) return KeyEvent(ev, k);
  }
  return DecodeResult::Empty;
}
