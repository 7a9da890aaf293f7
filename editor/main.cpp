// cobalt-k: design, fill out and print business forms.
#include "editor/command_line.h"

int main(int argc, char** argv) { return RunProgram(argc, argv); }
