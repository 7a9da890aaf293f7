// The graphics preview of the whole form.
#pragma once

void PrintPreview();
