// "kv520 export": a measurement pair (NAME.DAT with NAME.GEG) as a CSV table with a header that says what
// the numbers are, or as a two-channel WAV file, for numpy, spreadsheets, sox and sound editors.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/data_files.h"

namespace host {

// The table: a line of column names, "#" lines naming the device, channels, units, sample interval
// (SPECTRUM: frequency step), the ranges and the settings behind the numbers, then one line per index: index,
// time in seconds (SPECTRUM frequency in hertz), channel 1 and channel 2 in the units of their ranges, each
// the shortest text that reads back as the very number (the counts times the units per count).
// With record >= 0 each line starts with a column "record" of that number (captures of several records in
// one table); without header only the lines of values.
std::string csvOf(const kv::StoredPair& pair, const std::string& source, int record = -1, bool header = true);

// 16-bit PCM, two channels, the counts' distance from the zero line times 16 (so the converter's range
// fills the file's), at the sample rate nearest the interval (at least 1 Hz); a LIST/INFO comment gives
// each channel's full scale and the true interval. Empty (with why) for a spectrum.
std::vector<uint8_t> wavOf(const kv::StoredPair& pair, const std::string& source, std::string& error);

// The pair at a host path given without ".DAT", read through DOS as the program reads it (its directory
// is drive C: of a small machine of its own). Called with no program running on this thread.
kv::StoredPair readPairFile(const std::string& pathWithoutExtension);

// kv520 export NAME.DAT [--csv|--wav] [-o OUT]: reads the pair through the program's data-file reader and
// writes OUT (default NAME.csv or NAME.wav beside it; "-" standard output). Returns the exit status:
// 0 written, 2 a bad command line, 5 the pair cannot be read or the output written.
int runExport(const std::vector<std::string>& args);

} // namespace host
