// The transient recorder with the instrument model on the port: one hour of rolling recording at the
// shortest sample time (0.01 s, 360 000 samples in MOMENTAL) on the virtual clock, measured in wall time.
#include <benchmark/benchmark.h>

#include <memory>

#include "display/trace_render.h"
#include "instrument/detection.h"
#include "instrument/instrument_tables.h"
#include "instrument/link.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/record_defaults.h"
#include "model/shared_state.h"
#include "modes/transient.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "screen/graphics_setup.h"
#include "sim/kv520.h"
#include "ui/key_panel.h"

namespace {

// Written as 3600ull so the product is computed in 64 bits; 3 600 000 000 us would not fit in a
// 32-bit int.
constexpr uint64_t kHourUs = 3600ull * 1000 * 1000;

// Stops the recorder (STOP MEASUREMENT's flag) once the virtual clock has passed the end.
struct StopAt final : pc::HostLink {
    // The same virtual clock the machine and the model run on, so the end is measured in simulated
    // time, not wall time.
    pc::Clock& clock;
    uint64_t endUs = 0;
    explicit StopAt(pc::Clock& c) : clock(c) {}
    // Only raises the TRANS record's frozen flag; the recorder still has to notice it and return
    // by itself.
    void pump() override
    {
        if (clock.nowUs() >= endUs) kv::recordOf(kv::DeviceKind::Trans).frozen = 1;
    }
    // Reports the end of the hour as this link's next event time.
    uint64_t nextEventUs() const override { return endUs; }
};

struct Bench {
    Bench()
    {
        machine.dos = std::make_shared<pc::Dos>(clock);
        pc::installVideo(machine, pc::Adapter::vga);
        machine.addParallelPort(0x378).plug(&model);
        machine.host = &stop;
        pc::install(&machine);
        kv::shared = kv::SharedState{};
        // The port must be set before detectInstrument so detection talks to the model plugged in
        // at 378h.
        kv::instrumentLink.port = 0x378;
        kv::allocateProgramMemory();
        kv::applyDeviceDefaults(kv::DeviceKind::Trans, kv::recordOf(kv::DeviceKind::Trans), 128, "");
        kv::buildLabelTables();
        kv::detectInstrument();
        kv::loadCalibration();
        kv::initGraphics();
        // Interrupt 1Ch is the BIOS user timer tick; the program's handler is hooked there, as at
        // start-up.
        pc::setVector(0x1C, kv::timerTickHandler);
        sim::Source sine;
        sine.kind = sim::SourceKind::sine;
        // At 0.01 s per sample, a 0.5 Hz sine spans 2 s / 0.01 s = 200 samples a period.
        sine.frequencyHz = 0.5;
        sine.amplitude = 1;
        model.setSource(0, sine);
        kv::shared.currentDevice = int16_t(kv::DeviceKind::Trans);
        kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Trans);
        r.menuLayout = kv::kSimpleMenu;
        r.channelMode = 3;
        r.autoRange[1] = r.autoRange[2] = 0;
        r.range[1] = r.range[2] = 7;
        r.transMode = 1;
        // 0.01 s is 100 samples a second, so an hour is 3600 x 100 = 360 000 samples.
        r.sampleTime = 0.01;
        r.recordLength = 7500;
    }
    ~Bench()
    {
        kv::freeProgramMemory();
        pc::install(nullptr);
    }
    pc::VirtualClock clock;
    pc::Machine machine{clock};
    sim::Kv520 model{clock};
    // Declared after clock because members are built in declaration order and each of machine,
    // model and stop takes the clock.
    StopAt stop{clock};
};

void rollingHourAtTheShortestSampleTime(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Trans);
        // The previous iteration left frozen set, and the clock keeps running between iterations,
        // so both the flag and the end are renewed.
        r.frozen = 0;
        bench.stop.endUs = bench.clock.nowUs() + kHourUs;
        kv::rollingRecording();
    }
    // kHourUs / 1e4 is one sample per 10 000 us: 360 000 samples an iteration.
    const double samples = double(kHourUs) / 1e4 * double(state.iterations());
    // Includes any virtual time the setup's detection and calibration spent, so it reads a little
    // over 3600.
    state.counters["virtual s"] = benchmark::Counter(double(bench.clock.nowUs()) / 1e6 / double(state.iterations()));
    state.counters["port accesses a sample"] = benchmark::Counter(double(bench.machine.bus.accessCount()) / samples);
}
BENCHMARK(rollingHourAtTheShortestSampleTime)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
