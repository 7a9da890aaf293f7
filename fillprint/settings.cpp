// Configuration file (CB.cfg), printer-codes file (CB-Ptr.Xfg) and the error beep.
#include "fillprint/settings.h"

ConfigRecord Config;
std::array<std::string, 31> PrinterCodeTable;
std::array<std::string, 31> PrinterCodeDescriptions;
std::string PrinterCodesTitle;

bool LoadSettings() { return false; }
void SaveConfig() {}
void ErrorBeep() {}
