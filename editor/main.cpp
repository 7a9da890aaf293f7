// cobalt-k: design, fill out and print business forms.
#include "editor/cbk.h"

int main(int argc, char** argv) { return RunEditor(argc, argv); }
