// Allocation and release of the program's long-lived blocks.
#include "model/program_memory.h"

#include <new>

#include "model/shared_state.h"

namespace kv {

ProgramMemory memory;

namespace {
// Nothrow new makes running out of memory an empty slot and a false result rather than an
// exception.
template <class T>
bool allocate(std::unique_ptr<T>& slot)
{
    slot.reset(new (std::nothrow) T{});
    return slot != nullptr;
}
} // namespace

bool allocateProgramMemory()
{
    for (size_t i = 0; i < memory.deviceRecords.size(); ++i) {
        if (!allocate(memory.deviceRecords[i])) return false;
        // Device record i is DeviceKind i + 1: LIVE at index 0 becomes recordOf[1].
        shared.recordOf[i + 1] = memory.deviceRecords[i].get();
    }
    for (auto& s : memory.sampleRecords) {
        if (!allocate(s)) return false;
        s->samples.fill(2048);
    }
    for (auto& s : memory.settingsImages)
        if (!allocate(s)) return false;
    for (auto& t : memory.traceBuffers)
        if (!allocate(t)) return false;
    return true;
}

void freeProgramMemory()
{
    // Pointers are cleared before their blocks go, so recordOf never points at a freed record.
    shared.recordOf = {};
    for (auto& r : memory.deviceRecords) r.reset();
    for (auto& s : memory.sampleRecords) s.reset();
    for (auto& s : memory.settingsImages) s.reset();
    for (auto& t : memory.traceBuffers) t.reset();
}

// HOLD channels 1, 2 use slots 0, 1 and TRANS channels slots 2, 3; transSamples(2) is slot 3.
SampleRecord& holdSamples(int channel) { return *memory.sampleRecords[size_t(channel - 1)]; }
SampleRecord& transSamples(int channel) { return *memory.sampleRecords[size_t(channel + 1)]; }

} // namespace kv
