// A program screen with the five device records allocated and set to a plain scope set-up, for tests of
// the traces, axis labels and key panel.
#pragma once
#include "model/device_record.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "display/axis_labels.h"
#include "display/trace_render.h"
#include "display/trace_sources.h"
#include "instrument/instrument_tables.h"
#include "support/screen/program_screen.h"
#include "ui/key_panel.h"

namespace kvtest {

// CH 1, advanced menu, no magnification, position 0, gain 1, 1 unit per volt in V, DC, the 20 V range,
// 0.2 ms/div; nothing else set.
inline void plainScopeRecord(kv::DeviceRecord& r)
{
    r = kv::DeviceRecord{};
    r.channelMode = 1;
    r.menuLayout = 2;
    r.magnification = 1;
    r.timeBase = 9;
    r.recordLength = 500;
    for (int c = 1; c <= 2; ++c) {
        r.gain[c] = 1.0;
        r.unitsPerVolt[c] = 1.0;
        r.range[c] = 10;
        r.unitText[c].assign("V");
    }
}

struct TraceScreen : ProgramScreen {
    explicit TraceScreen(pc::Adapter adapter, int mouseButtons = 0) : ProgramScreen(adapter, mouseButtons)
    {
        kv::allocateProgramMemory();
        kv::buildLabelTables();
        for (int d = 1; d <= 5; ++d) plainScopeRecord(*kv::shared.recordOf[size_t(d)]);
        for (int c = 1; c <= 2; ++c)
            for (int k = kv::kReferenceFirst; k <= kv::kReferenceLast; ++k) kv::referenceSample(c, k) = 2048;
        kv::resetDisplayGlobals();
        kv::keyPanel = kv::KeyPanelState{};
        kv::shared.currentDevice = int16_t(kv::DeviceKind::Live);
    }
    ~TraceScreen()
    {
        kv::freeProgramMemory();
        kv::resetDisplayGlobals();
        kv::keyPanel = kv::KeyPanelState{};
    }
    kv::DeviceRecord& record(kv::DeviceKind kind = kv::DeviceKind::Live) { return kv::recordOf(kind); }
};

} // namespace kvtest
