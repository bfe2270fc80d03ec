// The one entry point that redraws what the current device shows.
#pragma once

#include "model/device_record.h"

namespace kv {

// Redraws the current device's display (traces of LIVE, HOLD, SPECTRUM and TRANS; the meter of VOLT),
// with the mouse cursor taken off meanwhile when it lies over the area redrawn. Called by the main loop
// after every acquisition and by command handlers after a setting changes.
void refreshDeviceDisplay();

// When no instrument answered, says so (" KV520 not found ", as the start-up screen did) on the current
// device's screen: every measurement ends without data then. Called by the device switch once the screen is
// built, and by refreshDeviceDisplay after the traces.
void showInstrumentMissing();

// As storeCurrentRecord, except that VOLT keeps its record; then redraws the device's screen unless the
// device is LIVE and running, whose next measurement redraws anyway.
void storeCurrentRecordAndRedraw(const DeviceRecord& copy);

// Turns the plane-per-layer scheme on (restoring the colours chosen before) or off (keeping them and
// showing black and white); applies the palette and redraws the current device. Used by the settings
// menu. Asking for the state already in force changes nothing, and colour cannot be turned on where the
// screen has none.
void setColourDisplay(bool on);

} // namespace kv
