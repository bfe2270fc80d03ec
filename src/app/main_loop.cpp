// The main loop: one input poll, then one measurement step of the current device or one command.
#include "app/main_loop.h"

#include "app/command_dispatch.h"
#include "ui/panel_labels.h"
#include "modes/transient.h"
#include "instrument/acquisition.h"
#include "modes/spectrum.h"
#include "display/display_refresh.h"
#include "model/record_access.h"
#include "app/scope_commands.h"
#include "model/shared_state.h"
#include "platform/machine.h"
#include "screen/input.h"
#include "ui/key_panel.h"
#include "app/app_state.h"

namespace kv {

namespace {

// Single-shot VOLT ranging: every repeat moves a ranging channel by one range, and the longest ladder
// has ten ranges, so more repeats than that mean the flags no longer follow the range.
constexpr int kMaxVoltRangingRepeats = 10;

// Reads the BIOS keyboard buffer without taking a key, so the device steps can give way to a key
// the user has typed.
bool noKeyWaiting() { return pc::biosKeyBufferEmpty(); }

// Running LIVE acquires only while no key waits, and redraws only if still none waits afterwards,
// so a key typed during acquisition is served by the next poll. Frozen LIVE takes one shot per
// start request, with key 2 reading MEASURE during it.
void liveStep(DeviceRecord& r)
{
    if (!r.frozen) {
        if (!noKeyWaiting()) return;
        acquireLive();
        r.shownFileName.assign("");
        if (noKeyWaiting()) refreshDeviceDisplay();
    } else if (app.startRequested) {
        app.startRequested = false;
        writeKeyLabel(r, 2, "MEASURE   ");
        acquireLive();
        r.shownFileName.assign("");
        writeKeyLabel(r, 2, "ONE SHOT  ");
        refreshDeviceDisplay();
    }
}

// Acts only on a start request. Auto disk writing hands the request on without clearing it here.
// Layout 1 labels key 2 and layout 2 labels key 1; any other layout returns and keeps the request.
void holdStep(DeviceRecord& r)
{
    if (!app.startRequested) return;
    if (r.autoDiskWriting) {
        runAutoDiskWriting(app.autoDiskOnStart);
        return;
    }
    int key;
    const char* during;
    const char* after;
    if (r.menuLayout == 1) {
        key = 2;
        during = "STOP MEASUREMENT ";
        after = "START MEASUREMENT";
    } else if (r.menuLayout == 2) {
        key = 1;
        during = "MEASURE   ";
        after = "ONE SHOT  ";
    } else {
        return;
    }
    writeKeyLabel(r, key, during);
    app.startRequested = false;
    acquireHold();
    r.shownFileName.assign("");
    writeKeyLabel(r, key, after);
    refreshDeviceDisplay();
}

void spectrumStep(DeviceRecord& r)
{
    // Frozen SPECTRUM measures once per start request; unfrozen, it measures on every pass while
    // no key waits.
    bool run = r.frozen ? app.startRequested : noKeyWaiting();
    if (!run) return;
    app.startRequested = false;
    runSpectrum(kSpectrumMeasuring);
    updateStateLabels(r);
    r.shownFileName.assign("");
}

void voltDeviceStep(DeviceRecord& r)
{
    if (!r.frozen) {
        if (!noKeyWaiting()) return;
        voltStep(kPollMainLoop);
        if (noKeyWaiting()) refreshDeviceDisplay();
    } else if (app.startRequested) {
        writeKeyLabel(r, 2, "MEASURE   ");
        // Each pass runs three steps; passes repeat while either channel is still ranging, and
        // ++repeats < 10 allows at most ten passes, thirty steps in all.
        int repeats = 0;
        do {
            app.startRequested = false;
            for (int i = 0; i < 3; ++i) {
                voltStep(kPollMainLoop);
                refreshDeviceDisplay();
            }
        } while ((channelStillRanging(r, 1) || channelStillRanging(r, 2)) && ++repeats < kMaxVoltRangingRepeats);
        writeKeyLabel(r, 2, "ONE SHOT  ");
    }
}

// The simple layout steps on every pass while not frozen and ignores start requests; the advanced
// layout steps once per request.
void transStep(DeviceRecord& r)
{
    if (r.menuLayout == 1) {
        if (!r.frozen) transientStep();
    } else if (r.menuLayout == 2) {
        if (app.startRequested) {
            app.startRequested = false;
            transientStep();
        }
    }
}

} // namespace

void mainLoopPass()
{
    pollInput();
    // Key 255 counts as no key; any other key goes to the dispatch, and no device step runs on
    // that pass.
    if (inputState.key != 255) {
        dispatchKey();
        return;
    }
    DeviceRecord* r = currentRecordIfAny();
    if (!r) return;
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Live: liveStep(*r); break;
    case DeviceKind::Hold: holdStep(*r); break;
    case DeviceKind::Spectrum: spectrumStep(*r); break;
    case DeviceKind::Volt: voltDeviceStep(*r); break;
    case DeviceKind::Trans: transStep(*r); break;
    }
}

void runMainLoop()
{
    for (;;) mainLoopPass();
}

} // namespace kv
