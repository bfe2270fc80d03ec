// Stand-ins for the entry points of parts still to be built.
#include "core/pending.h"

namespace kv {

PendingState pending;

namespace {
void note(std::string_view name)
{
    if (pending.onCall) pending.onCall(name);
}
} // namespace

void refreshTraces() { note("refreshTraces"); }
void refreshMeter() { note("refreshMeter"); }
void toggleCrosshair() { note("toggleCrosshair"); }
MeterPanelBounds meterPanelBounds()
{
    note("meterPanelBounds");
    return {};
}

int panelKeyAt(const DeviceRecord&, const MouseSample&)
{
    note("panelKeyAt");
    return 0;
}
int moveKeySelection(const DeviceRecord&, int, int key)
{
    note("moveKeySelection");
    return key;
}

void printScreen() { note("printScreen"); }

} // namespace kv
