// The graphics preview of the whole form.
#include "tools/preview.h"

void PrintPreview() {}
