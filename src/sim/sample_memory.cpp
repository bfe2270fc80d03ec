// Power-up contents of the sample memories.
#include "sim/sample_memory.h"

namespace sim {

SampleMemory powerUpSampleMemory()
{
    SampleMemory memory;
    for (int c = 0; c < 2; ++c) {
        memory.ring[c].resize(kSampleMemorySize);
        for (int i = 0; i < kSampleMemorySize; ++i)
            memory.ring[c][i] = static_cast<uint8_t>(c == 0 ? i & 0xFF : 0xFF - (i & 0xFF));
    }
    return memory;
}

} // namespace sim
