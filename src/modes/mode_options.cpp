// The option menus of the devices: channel mode, frequency, recorder mode, disk reads and writes (not built yet).
#include "modes/mode_options.h"

#include <string>

#include "model/not_built.h"

namespace kv {

void chooseChannelMode(int preset) { reportNotBuilt("chooseChannelMode " + std::to_string(preset)); }
void chooseFrequency() { reportNotBuilt("chooseFrequency"); }
void chooseTransMode() { reportNotBuilt("chooseTransMode"); }
void writeDisk(Str<50>& name) { reportNotBuilt("writeDisk " + name.text()); }
void readDisk(Str<50>& name) { reportNotBuilt("readDisk " + name.text()); }
void goToSample() { reportNotBuilt("goToSample"); }

} // namespace kv
