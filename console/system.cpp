// System services. (Placeholder until the console layer lands.)
#include "console/system.h"

int FileExists(std::string_view) { return 0; }
int CountFiles(std::string_view) { return 0; }
void ListFiles(std::string_view, std::vector<std::string>&) {}
void SortStrings(std::vector<std::string>&, int, int) {}
int CurrentDrive() { return 'C'; }
std::string CurrentDir(std::string_view) { return {}; }
int ValidPath(std::string_view) { return 0; }
int ReadBytes(int, void*, int) { return -1; }
std::string ExistingNameIgnoringCase(const std::string&, const std::string& name) { return name; }
int PrinterStatus(int) { return 0x90; }
void Delay(long) {}
void Sound(int, long) {}
int DayOfWeek(std::string_view) { return 0; }
std::string TrimSpacesAndNuls(std::string_view t) { return std::string(t); }
void AsciiBoxChars(std::string&) {}
