// The print engine.
#pragma once

void PrintForm();
