// The measured data and instrument tables as the trace and label modules see them.
#include "display/trace_sources.h"

#include "model/program_memory.h"
#include "instrument/acquisition.h"
#include "instrument/instrument_tables.h"

namespace kv {

TraceSourceState traceSources;

namespace {

int16_t& scratch()
{
    traceSources.scratch = 2048;
    return traceSources.scratch;
}

int clampIndex(int i) { return i < 1 ? 1 : i > 18 ? 18 : i; }

} // namespace

int16_t& liveSample(int channel, int k)
{
    if (channel < 1 || channel > 2 || k < LiveRecord::kFirst || k > LiveRecord::kLast) return scratch();
    return acquisition.liveRecord[channel][k];
}

int16_t& referenceSample(int channel, int k)
{
    if (channel < 1 || channel > 2 || k < kReferenceFirst || k > kReferenceLast) return scratch();
    const size_t first = size_t(2 * (channel - 1));
    auto& negative = memory.traceBuffers[first];
    auto& positive = memory.traceBuffers[first + 1];
    if (k < 0) return negative ? (*negative)[size_t(k + 506)] : scratch();
    return positive ? (*positive)[size_t(k)] : scratch();
}

double channelFullScale(const DeviceRecord& record, int channel)
{
    if (channel == 2 && record.ch2InputMode == 3) return rangeValueOf(RangeKind::ohm, record.range[2]);
    if (channel == 2 && record.ch2InputMode == 4) return rangeValueOf(RangeKind::current, record.range[2]);
    return rangeValueOf(RangeKind::volts, record.range[channel == 2 ? 2 : 1]);
}

double screenTimeAt(int tb) { return screenTimeOf(tb); }

double frequencyStepAt(int index) { return tables.spectrumDeltaF[size_t(clampIndex(index))]; }

int frequencyDecimalsAt(int index) { return tables.frequencyDecimals[size_t(clampIndex(index))]; }

} // namespace kv
