// Measurement data files (.DAT) with their device settings files (not built yet).
#pragma once
#include <string_view>

namespace kv {

// Reads a data file (name without extension) into the current device, with its device settings file
// when withSettings is set.
void readDataFile(std::string_view name, bool withSettings);
// Writes the current device's measurement as name + ".DAT" and its companion name + ".GEG".
void writeDataFile(std::string_view name);

} // namespace kv
