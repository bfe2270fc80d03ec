// The main loop: one input poll, then one measurement step of the current device or one command.
#include "core/main_loop.h"

#include "core/command_dispatch.h"
#include "core/panel_labels.h"
#include "core/pending.h"
#include "instrument/acquisition.h"
#include "modes/spectrum.h"
#include "display/display_refresh.h"
#include "core/record_access.h"
#include "core/scope_commands.h"
#include "core/shared_state.h"
#include "platform/machine.h"
#include "ui/input.h"
#include "ui/key_panel.h"

namespace kv {

namespace {

// Single-shot VOLT ranging: every repeat moves a ranging channel by one range, and the longest ladder
// has ten ranges, so more repeats than that mean the flags no longer follow the range.
constexpr int kMaxVoltRangingRepeats = 10;

// True when the BIOS keyboard buffer holds no key.
bool noKeyWaiting() { return pc::biosKeyBufferEmpty(); }

void liveStep(DeviceRecord& r)
{
    if (!r.frozen) {
        // A waiting key skips the acquisition, so the next pass's poll handles the key without
        // delay.
        if (!noKeyWaiting()) return;
        acquireLive();
        r.shownFileName.assign("");
        // A key that arrived during the acquisition skips the redraw, so the key is answered
        // first.
        if (noKeyWaiting()) refreshDeviceDisplay();
    } else if (shared.startRequested) {
        shared.startRequested = false;
        writeKeyLabel(r, 2, "MEASURE   ");
        acquireLive();
        r.shownFileName.assign("");
        writeKeyLabel(r, 2, "ONE SHOT  ");
        refreshDeviceDisplay();
    }
}

void holdStep(DeviceRecord& r)
{
    if (!shared.startRequested) return;
    // With automatic disk writing on, the writing loop takes the request and clears it itself.
    if (r.autoDiskWriting) {
        runAutoDiskWriting(shared.autoDiskOnStart);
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
    shared.startRequested = false;
    acquireHold();
    r.shownFileName.assign("");
    writeKeyLabel(r, key, after);
    refreshDeviceDisplay();
}

void spectrumStep(DeviceRecord& r)
{
    // A frozen spectrum measures once per start request. A running one measures on every pass with
    // no key waiting.
    bool run = r.frozen ? shared.startRequested : noKeyWaiting();
    if (!run) return;
    shared.startRequested = false;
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
    } else if (shared.startRequested) {
        writeKeyLabel(r, 2, "MEASURE   ");
        int repeats = 0;
        // Each round is three steps with a redraw after each. Rounds repeat while a channel is
        // still ranging, but stop after at most 10 rounds, that is 30 steps.
        do {
            shared.startRequested = false;
            for (int i = 0; i < 3; ++i) {
                voltStep(kPollMainLoop);
                refreshDeviceDisplay();
            }
        } while ((channelStillRanging(r, 1) || channelStillRanging(r, 2)) && ++repeats < kMaxVoltRangingRepeats);
        writeKeyLabel(r, 2, "ONE SHOT  ");
    }
}

void transStep(DeviceRecord& r)
{
    // Layout 1 records on every pass unless frozen. Layout 2 takes one step per start request.
    if (r.menuLayout == 1) {
        if (!r.frozen) transientStep();
    } else if (r.menuLayout == 2) {
        if (shared.startRequested) {
            shared.startRequested = false;
            transientStep();
        }
    }
}

} // namespace

void mainLoopPass()
{
    pollInput();
    // A key code of 255 means the poll found no key. A key is dispatched instead of a measurement
    // step.
    if (inputState.key != 255) {
        dispatchKey();
        return;
    }
    DeviceRecord* r = currentRecordIfAny();
    // With no current record the pass does nothing.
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
