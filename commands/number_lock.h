// The editor's side of issuing sequence numbers once: waiting for a form
// file another run holds, the refusal of a form whose header cannot be
// rewritten, and the error trap when a rewrite fails.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"
#include "model/form_lock.h"

// The editor's wait for a form file another run holds: a notice on the
// bottom line ("Waiting for FORM, which another run is printing..."), Esc
// gives up; the line is put back when the wait ends.
struct EditorLockWait {
  std::string formName;  // as the screen shows it
  bool shown = false;
  CellBuffer saved;
  explicit EditorLockWait(std::string name) : formName(std::move(name)) {}
  ~EditorLockWait();
  EditorLockWait(const EditorLockWait&) = delete;
  EditorLockWait& operator=(const EditorLockWait&) = delete;
  // The wait function to hand to the lock.
  LockWait Function();
};

// The open form's file name for messages, in the disk's encoding ("NONAME"
// when it has none).
std::string ShownFormName();
// Runs `stamp` (which advances the open form's number) under the lock on
// the form's file, and rewrites the header with the number it reached.
// With `stamps` false nothing is locked. False, with nothing stamped, when
// the header cannot be rewritten (a message says why) or the user gave up
// waiting. A failed rewrite writes the recovery file, then asks the error
// trap: Continue tries again, Quit names the recovery file and the numbers.
bool IssueOpenFormNumbers(bool stamps, const std::function<void()>& stamp);
// Shows message box `number` with a UTF-8 text broken into its lines; the
// dialog's result (the button, -1 for cancel).
int ShowWrapped(int number, const std::string& text);
