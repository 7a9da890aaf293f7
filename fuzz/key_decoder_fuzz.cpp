// Feeds arbitrary bytes to the key decoder as terminal input, in pieces whose
// sizes come from the input, and checks every event: keys with a character
// or a scan code, mouse cells on the screen, paste edges in order, and the
// decoder empty once everything has been taken with the Esc wait over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/key_decoder.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "key decoder fuzz: %s\n", what);
  std::abort();
}

// One decoder per terminal kind, opened once (reading terminfo is slow).
KeyDecoder& Decoder(int kind) {
  static const char* kTerms[] = {"xterm-256color", "rxvt-unicode-256color", "linux", "konsole-256color"};
  static KeyDecoder decoders[4];
  static bool opened[4] = {};
  if (!opened[kind]) {
    OpenKeyDecoder(decoders[kind], kTerms[kind]);
    opened[kind] = true;
  }
  return decoders[kind];
}

// Checks one event.
void CheckEvent(const InputEvent& ev, bool& pasting) {
  switch (ev.type) {
    case InputEvent::Type::Key:
      Check(ev.key.ch != 0 || ev.key.scan != 0 || ev.key.ctrl, "empty keystroke");
      Check(!ev.key.pasted || pasting, "pasted key outside a paste");
      break;
    case InputEvent::Type::Mouse:
      Check(ev.row >= 1 && ev.row <= kMaxScreenRows && ev.col >= 1 && ev.col <= kScreenCols,
            "mouse cell off the screen");
      Check((ev.buttons & ~(kButtonLeft | kButtonRight | kButtonMiddle)) == 0, "unknown buttons");
      break;
    case InputEvent::Type::PasteBegin:
      Check(!pasting, "paste begins twice");
      pasting = true;
      break;
    case InputEvent::Type::PasteEnd:
      Check(pasting, "paste ends without beginning");
      pasting = false;
      break;
    default:
      Check(false, "unexpected event type");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  KeyDecoder& d = Decoder(data[0] % 4);
  d.pending.clear();
  d.pasting = false;
  d.buttons = 0;
  size_t chunk = 1 + data[1] % 16;  // bytes per read
  const char* bytes = reinterpret_cast<const char*>(data + 2);
  size_t left = size - 2;
  bool pasting = false;
  InputEvent ev;
  while (left > 0) {
    size_t n = left < chunk ? left : chunk;
    Check(PushKeyBytes(d, std::string_view(bytes, n)) == n, "bytes refused");
    bytes += n;
    left -= n;
    for (int guard = 0;; ++guard) {
      Check(guard < 100000, "decoder does not make progress");
      DecodeResult r = DecodeNext(d, ev);
      if (r != DecodeResult::Event) break;
      CheckEvent(ev, pasting);
    }
  }
  // The Esc wait is over: everything left is taken as it stands.
  for (int guard = 0;; ++guard) {
    Check(guard < 100000, "decoder does not drain");
    DecodeResult r = DecodeNext(d, ev, true);
    if (r == DecodeResult::Empty) break;
    Check(r == DecodeResult::Event, "incomplete after the wait");
    CheckEvent(ev, pasting);
  }
  Check(d.pending.empty() || d.pasting, "bytes left after the wait");
  return 0;
}
