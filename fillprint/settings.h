// Configuration file (CB.cfg), printer-codes file (CB-Ptr.Xfg) and the error beep.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The 172-byte record of user settings; `raw` keeps every byte as read, the
// named fields are the ones the program uses (offsets 46..52 and 162).
struct ConfigRecord {
  std::array<uint8_t, 172> raw{};
  uint8_t ScreenColour = 0;
  char DateFormat = '1';
  char Language = 0;
  char TimeFormat = 0;
  char SuppressZeros = '1';
  char ThousandsSeparator = '2';
  int16_t BrightBackground = 0;
};

extern ConfigRecord Config;
// Entries 1..30 (element 0 unused): codes (second block) and descriptions (first block).
extern std::array<std::string, 31> PrinterCodeTable;
extern std::array<std::string, 31> PrinterCodeDescriptions;
extern std::string PrinterCodesTitle;

// Reads CB-Ptr.Xfg, then CB.cfg; returns whether the configuration file exists.
bool LoadSettings();
// Writes the 172 bytes at the start of CB.cfg, keeping any bytes after them.
void SaveConfig();
void ErrorBeep();
