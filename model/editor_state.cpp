// The editor state kept for the whole run.
#include "model/editor_state.h"
#include "model/program_state.h"

EditorState ed;
