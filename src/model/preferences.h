// The program-wide preferences the definition file KV520.DEF keeps: directories, printer, user texts,
// data-file formats and date format. Read by every layer, written by the definition file and the settings menu.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace kv {

struct Preferences {
    std::string programDirectory;                   // KV520.DEF, help and font files; "" = current directory, else ends with "\"
    std::array<std::string, 6> defaultDirectories;  // [1] print files, [2] LIVE and HOLD data, [3] SPECTRUM, [4] VOLT, [5] TRANS ([0] unused)
    std::string settingsDirectory;                  // where choosing a settings file starts
    int16_t printerPort = 1;                        // 1 PRN, 2 LPT1, 3 LPT2, 4 LPT3
    int16_t printerType = 1;                        // 1 Epson, 2 HP laser, 3 DESKJET (prints as 2)
    std::array<std::string, 3> userTexts;           // printed in the corner of a print-out
    int16_t dataFileFormat = 1;                     // data-file format: 1 or 2
    int16_t transDataFormat = 1;                    // TRANS's own copy of the data file type
    int16_t dateFormat = 1;                         // 1 MM-DD-YY, 0 DD-MM-YY
};

extern Preferences preferences;

} // namespace kv
