// A full trace refresh: two channels with their references over 499 columns, erased and redrawn in place.
#include <benchmark/benchmark.h>

#include <cmath>

#include "model/device_record.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "screen/graphics_setup.h"
#include "display/graticule.h"
#include "display/trace_render.h"
#include "display/trace_sources.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace {

// LIVE in CHOP with references on a VGA screen with graticule: two sines of a few periods and their
// references at other amplitudes, so that every column moves several pixels.
struct TraceBench {
    explicit TraceBench(pc::Adapter adapter, bool colour)
    {
        pc::installVideo(machine, adapter);
        pc::install(&machine);
        kv::initGraphics();
        kv::graphicsState.colourDisplay = colour && kv::graphicsState.colourAvailable;
        kv::allocateProgramMemory();
        kv::shared.currentDevice = int16_t(kv::DeviceKind::Live);
        kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Live);
        r.channelMode = 3;
        r.referenceShown = 1;
        r.magnification = 1;
        for (int c = 1; c <= 2; ++c) r.gain[c] = 1.0;
        kv::resetDisplayGlobals();
        for (int k = -505; k <= 505; ++k) {
            kv::liveSample(1, k) = int16_t(2048 + 1800 * std::sin(k * 0.05));
            kv::liveSample(2, k) = int16_t(2048 + 1200 * std::cos(k * 0.031));
            kv::referenceSample(1, k) = int16_t(2048 + 900 * std::sin(k * 0.02));
            kv::referenceSample(2, k) = int16_t(2048 - 1500 * std::sin(k * 0.043));
        }
        kv::drawGraticule();
    }
    ~TraceBench()
    {
        kv::freeProgramMemory();
        pc::install(nullptr);
    }
    pc::VirtualClock clock;
    pc::Machine machine{clock};
};

// moving: alternating between two display positions shifts every trace by a quarter screen, so that
// each pass erases and draws entirely new segments (the worst case: an untriggered signal). steady: the
// same record every pass, as a triggered periodic signal shows.
void refresh(benchmark::State& state, pc::Adapter adapter, bool colour, bool moving)
{
    TraceBench bench(adapter, colour);
    kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Live);
    for (auto _ : state) {
        if (moving) r.viewPosition = r.viewPosition == 0 ? -1 : 0;
        kv::refreshTraces();
        benchmark::ClobberMemory();
    }
}

// The start-up LIVE screen (channel 1 alone, no references) showing a triggered signal: most columns stay
// where they were, ten samples move four rows every pass, as with the generator's sine at 1 us/div.
void refreshStartUpScreen(benchmark::State& state)
{
    TraceBench bench(pc::Adapter::vga, true);
    kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Live);
    r.channelMode = 1;
    r.referenceShown = 0;
    for (int k = -505; k <= 505; ++k) kv::liveSample(1, k) = int16_t(2048 + 4 * k);
    int16_t step = 64;
    for (auto _ : state) {
        for (int k = 25; k <= 475; k += 50) kv::liveSample(1, k) = int16_t(kv::liveSample(1, k) + step);
        step = int16_t(-step);
        kv::refreshTraces();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(refreshStartUpScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, vgaColourMoving, pc::Adapter::vga, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, vgaColourSteady, pc::Adapter::vga, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, vgaBlackAndWhiteMoving, pc::Adapter::vga, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(refresh, herculesMoving, pc::Adapter::hercules, false, true)->Unit(benchmark::kMicrosecond);

} // namespace
