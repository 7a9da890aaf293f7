// The editor's side of the number lock: the wait notice, the refusal of a
// form whose header cannot be rewritten, and a failed rewrite's trap.
#include "commands/number_lock.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/system.h"
#include "dialogs/catalogue.h"
#include "model/error_trap.h"
#include "model/fields.h"
#include "model/form.h"
#include "model/program_state.h"

namespace {

constexpr int kMessageColour = 112;
constexpr int kCannotUpdateDialog = 964;
// The width of the lines the message boxes show a text in.
constexpr size_t kMessageWidth = 64;
constexpr int kMessageLines = 4;

// The text without trailing blanks.
std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Whether a KeyCode is Esc (the only key the wait takes).
bool IsEsc(int code) { return code == key::Esc; }

// A UTF-8 message as the screen shows it: each character in code page 437,
// "?" for one it has no form for, "..." for the "…" of a value cut short.
std::string ScreenText(const std::string& utf8) {
  std::string text = utf8;
  for (size_t at = text.find("\xE2\x80\xA6"); at != std::string::npos; at = text.find("\xE2\x80\xA6", at))
    text.replace(at, 3, "...");
  return Utf8TextToCp437(text);
}

// A text broken at blanks into lines of at most kMessageWidth characters
// (a longer word is cut), at most kMessageLines of them.
std::vector<std::string> WrapText(const std::string& text) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty() && static_cast<int>(lines.size()) < kMessageLines) {
    if (rest.size() <= kMessageWidth) {
      lines.push_back(rest);
      break;
    }
    size_t cut = rest.rfind(' ', kMessageWidth);
    if (cut == std::string::npos || cut == 0) cut = kMessageWidth;
    lines.push_back(rest.substr(0, cut));
    const size_t next = rest.find_first_not_of(' ', cut);
    rest = next == std::string::npos ? std::string() : rest.substr(next);
  }
  return lines;
}

}  // namespace

int ShowWrapped(int number, const std::string& text) {
  DialogValues values(6);
  const std::vector<std::string> lines = WrapText(ScreenText(text));
  for (size_t i = 0; i < lines.size(); ++i) values[1 + i] = lines[i];
  ShowDialog(number, values);
  return number;
}

EditorLockWait::~EditorLockWait() {
  if (!shown) return;
  const int bottom = Screen().rows;
  RestoreRect(bottom, 1, bottom, 80, saved);
  Flush();
}

// Shows the notice once, then waits a tick for Esc; other keys stay pending.
LockWait EditorLockWait::Function() {
  return [this](int) {
    const int bottom = Screen().rows;
    if (!shown) {
      SaveRect(bottom, 1, bottom, 80, saved);
      std::string line = " Waiting for " + formName +
                         ", which another run is printing...  <Esc> = give up";
      line.resize(80, ' ');
      WriteText(bottom, 1, kMessageColour, line);
      shown = true;
    }
    int row = 0, col = 0;
    if (PollKeyIf(IsEsc, row, col) == key::Esc) return false;
    Delay(1);
    return true;
  };
}

std::string ShownFormName() {
  return form.FormFileName.empty() ? std::string("NONAME") : form.FormFileName;
}

// Locks, stamps, rewrites; see number_lock.h.
bool IssueOpenFormNumbers(bool stamps, const std::function<void()>& stamp) {
  if (!stamps) {
    stamp();
    return true;
  }
  NumberingRun run;
  NumberingGuard guard{run};
  std::string why;
  LockOutcome outcome;
  {
    EditorLockWait wait(DiskNameToCp437(ShownFormName()));
    outcome = BeginNumbering(wait.Function(), run, why);
  }
  if (outcome == LockOutcome::Refused) {
    ShowWrapped(kCannotUpdateDialog, CannotUpdateMessage(ShownFormName(), why));
    return false;
  }
  if (outcome == LockOutcome::GaveUp) return false;
  stamp();
  while (!KeepNumbers(run)) {
    const int e = errno;
    // The stamped form is stored nowhere yet: it goes into the recovery
    // file before the trap asks, and Quit names both the file and the
    // numbers that may come again.
    form.FormChanged = true;
    WriteRecoveryFileNow();
    const std::string first = TrimRight(IncrementAlnum(TrimRight(run.startNumber)));
    const std::string last = TrimRight(form.Header.SequenceNumber);
    SetFatalNote(ShownFormName() + " could not be updated: " +
                 (first == last ? "sequence number " + last : "sequence numbers " + first + " to " + last) +
                 " may be issued again.");
    ErrorTrap(ErrorNumberFor(e));
    ForgetRecoveryFileNow();
  }
  EndNumbering(run);
  return true;
}
