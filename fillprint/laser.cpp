// Laser (PCL) output of one print line. (Placeholder until it lands.)
#include "fillprint/laser.h"

void LaserLine(const std::string&, bool&, PrinterChannel&) {}
std::string PositionToColumn(int) { return {}; }
