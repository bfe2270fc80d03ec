// Acquisitions with the instrument model on the port: one LIVE pass of both channels at the fastest time
// base (program and model together) and one HOLD record of 2 x 7500 samples; beside them the port bus's
// own cost per access on the instrument port, with a peripheral that does nothing, so that a pass can be
// compared with its port accesses times that cost in the same run.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/record_defaults.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "instrument/acquisition.h"
#include "instrument/detection.h"
#include "instrument/instrument_tables.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "sim/kv520.h"
#include "instrument/link.h"

namespace {

// A machine with the model on 378h and a 1 kHz sine of 1 V on channel 1 (0 V on channel 2),
// the program's records at their defaults and the calibration read from the model.
struct Bench {
    Bench()
    {
        pc::install(&machine);
        machine.addParallelPort(0x378).plug(&model);
        kv::shared = kv::SharedState{};
        kv::instrumentLink.port = 0x378;
        kv::allocateProgramMemory();
        kv::applyDeviceDefaults(kv::DeviceKind::Live, kv::recordOf(kv::DeviceKind::Live), 128, "");
        kv::applyDeviceDefaults(kv::DeviceKind::Hold, kv::recordOf(kv::DeviceKind::Hold), 128, "");
        kv::buildLabelTables();
        kv::detectInstrument();
        kv::loadCalibration();
        sim::Source sine;
        sine.kind = sim::SourceKind::sine;
        sine.frequencyHz = 1000;
        sine.amplitude = 1;
        model.setSource(0, sine);
        for (auto kind : {kv::DeviceKind::Live, kv::DeviceKind::Hold}) {
            kv::DeviceRecord& r = kv::recordOf(kind);
            r.channelMode = 3; // both channels
            r.autoRange[1] = r.autoRange[2] = 0;
            r.range[1] = r.range[2] = 7;
            r.triggerTimeOut = 4; // the sine triggers: a whole record around the trigger point is read
        }
        kv::recordOf(kv::DeviceKind::Live).timeBase = 1;
        kv::recordOf(kv::DeviceKind::Hold).timeBase = 10;
    }
    ~Bench()
    {
        kv::freeProgramMemory();
        pc::install(nullptr);
    }
    pc::VirtualClock clock;
    pc::Machine machine{clock};
    sim::Kv520 model{clock};
};

void liveBothChannelsFastest(benchmark::State& state)
{
    Bench bench;
    kv::shared.currentDevice = 1;
    for (auto _ : state) kv::acquireLive();
    state.counters["port accesses"] = benchmark::Counter(double(bench.machine.bus.accessCount()) / double(state.iterations()));
}
BENCHMARK(liveBothChannelsFastest)->Unit(benchmark::kMillisecond);

void holdTwoTimes7500(benchmark::State& state)
{
    Bench bench;
    kv::shared.currentDevice = 2;
    for (auto _ : state) kv::acquireHold();
    state.counters["port accesses"] = benchmark::Counter(double(bench.machine.bus.accessCount()) / double(state.iterations()));
}
BENCHMARK(holdTwoTimes7500)->Unit(benchmark::kMillisecond);

// A peripheral that answers at once: what an access to it costs is the bus's own cost.
struct IdlePeripheral final : pc::ParallelPeripheral {
    void dataLines(uint8_t levels) override { benchmark::DoNotOptimize(levels); }
    void controlLines(uint8_t levels) override { benchmark::DoNotOptimize(levels); }
    uint8_t statusLines() override { return 0x78; }
};

void busAccessIdlePeripheral(benchmark::State& state)
{
    pc::VirtualClock clock;
    pc::Machine machine{clock};
    IdlePeripheral idle;
    machine.addParallelPort(0x378).plug(&idle);
    pc::install(&machine);
    // the link's mix: data, control strobe, control idle, status read
    constexpr int kRounds = 64, kAccesses = 4 * kRounds;
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            pc::portOut(0x378, uint8_t(i));
            pc::portOut(0x37A, 0x0C);
            pc::portOut(0x37A, 0x04);
            benchmark::DoNotOptimize(pc::portIn(0x379));
        }
    }
    state.counters["s per access"] =
        benchmark::Counter(kAccesses, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    pc::install(nullptr);
}
BENCHMARK(busAccessIdlePeripheral);

} // namespace
