// The print engine.
#include "fillprint/print_engine.h"

void PrintForm() {}
