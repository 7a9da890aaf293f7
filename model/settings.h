// Configuration file (CB.cfg), printer-codes file (CB-Ptr.Xfg) and the error beep.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/file_io.h"  // SettingsDir, SettingsPath
#include "model/office_settings.h"

constexpr int kConfigRecordSize = 172;
constexpr int kPrinterCodeBlockSize = 512;
constexpr const char* kConfigFileName = "CB.cfg";
constexpr const char* kPrinterCodesFileName = "CB-Ptr.Xfg";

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
  // Not part of the 172 bytes: kept in the office settings file.
  OfficeSettings office;
};



// Reads CB-Ptr.Xfg, then CB.cfg and the office settings file; returns
// whether the configuration file exists.
bool LoadSettings();
// The first two blocks of CB-Ptr.Xfg; false when it is not there or is
// refused, `refusal` then saying why (empty when it is simply missing).
bool ReadPrinterCodesFile(std::string& bytes, std::string& refusal);
// Writes the 172 bytes at the start of CB.cfg, keeping any bytes after them,
// and the office settings file.
void SaveConfig();

// The start-up record: zero bytes, date format "1", suppress-zeros "1",
// thousands-separator "2", the given screen colour.
ConfigRecord DefaultConfig(uint8_t screenColour);
// A record from the bytes of CB.cfg laid over `defaults`: bytes the file
// holds replace the defaults, missing ones keep them; a colour byte below 1
// becomes 15 (white on black).
ConfigRecord ConfigFromBytes(std::string_view bytes, const ConfigRecord& defaults);
// The 172 bytes of a record: `raw` with the named fields put in.
std::string ConfigBytes(const ConfigRecord& record);
// Fills PrinterCodeTable, PrinterCodeDescriptions and PrinterCodesTitle from
// the bytes of CB-Ptr.Xfg (bytes missing from a short file count as zero).
void LoadPrinterCodes(std::string_view bytes);
// Empties PrinterCodeTable, PrinterCodeDescriptions and PrinterCodesTitle.
void ResetPrinterCodes();
