// Sound files as inputs of the instrument model, read with libsndfile: WAV of every sample kind (8 to
// 32-bit integer, 32 and 64-bit float), FLAC, AIFF, Ogg and whatever else the library reads.
#pragma once
#include <string>

#include "sim/signal_source.h"

namespace host {

// The file's frames mixed to mono and scaled to -1..1 (integer full scale is 1), with its rate; false with
// a message naming the file when it cannot be read or holds no samples. The model's own reader's checks.
bool readSoundFile(const std::string& path, sim::WavData& data, std::string& error);

} // namespace host
