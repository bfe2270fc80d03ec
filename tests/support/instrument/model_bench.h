// The program's acquisition against the hardware model: a machine with the model on 378h, the program's
// memory and defaults, the calibration read from the model and the tick hook installed.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "instrument/acquisition.h"
#include "instrument/detection.h"
#include "instrument/instrument_tables.h"
#include "instrument/layer_reset.h"
#include "instrument/link.h"
#include "model/layer_reset.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/record_defaults.h"
#include "model/shared_state.h"
#include "platform/machine.h"
#include "sim/kv520.h"
#include "support/test_pc.h"
#include "support/model/default_records.h"

namespace modeltest {

struct ModelBench : ::testing::Test {
    kvtest::TestPc pc;
    std::unique_ptr<sim::Kv520> model;

    // The records of the layers up to the instrument at their start-up values, the five devices at their
    // defaults with LIVE current; tests of higher layers reset theirs before this.
    void SetUp() override
    {
        kv::freeProgramMemory();
        kv::resetModelLayer();
        kv::resetInstrumentLayer();
        kvtest::allocateDefaultRecords();
        kv::buildLabelTables();
        pc::setVector(0x1C, kv::timerTickHandler);
        plugModel({});
    }
    void TearDown() override
    {
        pc.machine.parallelPort(0x378)->plug(nullptr);
        kv::freeProgramMemory();
        kv::resetInstrumentLayer();
        kv::resetModelLayer();
    }

    // A fresh model with options, found and its calibration loaded as at start-up.
    sim::Kv520& plugModel(const sim::Kv520Options& options)
    {
        pc.machine.parallelPort(0x378)->plug(nullptr);
        model = std::make_unique<sim::Kv520>(pc.clock, options);
        pc.machine.parallelPort(0x378)->plug(model.get());
        kv::detection = kv::DetectionState{};
        kv::instrumentLink.port = 0x378;
        EXPECT_TRUE(kv::detectInstrument());
        kv::loadCalibration();
        return *model;
    }

    static sim::Source sine(double hz, double amplitude, double offset = 0)
    {
        sim::Source s;
        s.kind = sim::SourceKind::sine;
        s.frequencyHz = hz;
        s.amplitude = amplitude;
        s.offset = offset;
        return s;
    }
    static sim::Source square(double hz, double amplitude, double duty, double offset = 0)
    {
        sim::Source s = sine(hz, amplitude, offset);
        s.kind = sim::SourceKind::square;
        s.dutyPercent = duty;
        return s;
    }
    static sim::Source dc(double volts)
    {
        sim::Source s;
        s.kind = sim::SourceKind::dc;
        s.offset = volts;
        return s;
    }

    // A LIVE record of channel 1 only, with fixed range and time base, triggered on channel 1.
    kv::DeviceRecord& liveChannel1(int16_t range, int16_t timeBase)
    {
        kv::shared.currentDevice = 1;
        kv::DeviceRecord& r = kv::recordOf(kv::DeviceKind::Live);
        r.channelMode = 1;
        r.autoRange[1] = r.autoRange[2] = 0;
        r.range[1] = range;
        r.timeBase = timeBase;
        r.couplingAc[1] = 0;
        return r;
    }
};

// Samples of a LIVE record, positions first..last.
inline std::vector<double> liveSamples(int channel, int first = -500, int last = 505)
{
    std::vector<double> v;
    for (int k = first; k <= last; ++k) v.push_back(kv::acquisition.liveRecord[channel][k]);
    return v;
}

// Rising crossings of level, as fractional positions by linear interpolation.
inline std::vector<double> risingCrossings(const std::vector<double>& v, double level)
{
    std::vector<double> at;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < level && v[i] >= level) at.push_back(double(i - 1) + (level - v[i - 1]) / (v[i] - v[i - 1]));
    return at;
}

// The mean distance between the first and the last rising crossing of the mid level, in samples.
inline double periodInSamples(const std::vector<double>& v)
{
    double mx = v[0], mn = v[0];
    for (double x : v) mx = std::max(mx, x), mn = std::min(mn, x);
    const auto c = risingCrossings(v, (mx + mn) / 2);
    if (c.size() < 2) return 0;
    return (c.back() - c.front()) / double(c.size() - 1);
}

} // namespace modeltest
