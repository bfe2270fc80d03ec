// Measurement data files (.DAT) with their device settings files (not built yet).
#include "files/data_files.h"

#include <string>

#include "model/not_built.h"

namespace kv {

void readDataFile(std::string_view name, bool withSettings)
{
    reportNotBuilt("readDataFile " + std::string(name) + (withSettings ? " with settings" : ""));
}

void writeDataFile(std::string_view name) { reportNotBuilt("writeDataFile " + std::string(name)); }

} // namespace kv
