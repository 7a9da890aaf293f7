// cobalt-k: design, fill out and print business forms.
#include "editor/main_loop.h"

int main(int argc, char** argv) { return RunEditor(argc, argv); }
