// In-memory console backend for tests. (Placeholder until the console layer lands.)
#include "console/memory_backend.h"

#include "console/console.h"

MemoryBackend::MemoryBackend(int availableRows, bool colour) : availableRows_(availableRows), colour_(colour) {}
MemoryBackend& MemoryBackend::Type(std::string_view) { return *this; }
MemoryBackend& MemoryBackend::Key(int) { return *this; }
MemoryBackend& MemoryBackend::Keystroke(const ::Keystroke&) { return *this; }
MemoryBackend& MemoryBackend::MouseMove(int, int) { return *this; }
MemoryBackend& MemoryBackend::MouseDown(int, int, int) { return *this; }
MemoryBackend& MemoryBackend::MouseUp(int, int) { return *this; }
MemoryBackend& MemoryBackend::Click(int, int, int) { return *this; }
MemoryBackend& MemoryBackend::Wait(long) { return *this; }
void MemoryBackend::Present(const ScreenModel& screen) { presented_ = screen; }
bool MemoryBackend::NextEvent(InputEvent&, bool) { throw ScriptEnd(); }
ScopedBackend::ScopedBackend(ConsoleBackend* backend) : previous(Backend()) { SetBackend(backend); }
ScopedBackend::~ScopedBackend() { SetBackend(previous); }
