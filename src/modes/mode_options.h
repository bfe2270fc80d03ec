// The option menus of the devices: channel mode, frequency, recorder mode, disk reads and writes (not built yet).
#pragma once
#include "model/device_record.h"

namespace kv {

// MODE; preset 0 opens the popup.
void chooseChannelMode(int preset);
// FREQUENCY and CENTER FREQ.
void chooseFrequency();
// MEAS. MODE of TRANS.
void chooseTransMode();
// WRITE DISK with the record's data file name.
void writeDisk(Str<50>& name);
// READ DISK with the record's data file name.
void readDisk(Str<50>& name);
// GO TO of TRANS.
void goToSample();

} // namespace kv
