// The measured data and instrument tables as the trace and label modules see them.
#include "display/trace_sources.h"

#include <algorithm>

#include "model/program_memory.h"
#include "instrument/acquisition.h"
#include "instrument/instrument_tables.h"

namespace kv {

TraceSourceState traceSources;

namespace {

int16_t& scratch()
{
    // The cell is set back to 2048 each time it is handed out. A read outside a buffer therefore
    // sees 2048 even after an earlier out-of-range write left another value in it.
    traceSources.scratch = 2048;
    return traceSources.scratch;
}

// Indexes below 1 read table entry 1 and indexes above 18 read entry 18. For example, 0 reads
// entry 1 and 25 reads entry 18.
int clampIndex(int i) { return i < 1 ? 1 : i > 18 ? 18 : i; }

// Entries from..to of a buffer whose first entry is entry `base`, copied to where entry `first` of out lies;
// out keeps what it holds elsewhere. No buffer copies nothing.
void copyOverlap(const int16_t* buffer, long base, long from, long to, long first, std::span<int16_t> out)
{
    // lo … hi is where the buffer's valid entries from … to overlap the entries first … first +
    // size − 1 that out stands for. Buffer index lo − base is the source position and lo − first
    // is the destination.
    const long lo = std::max(from, first), hi = std::min(to, first + long(out.size()) - 1);
    // A missing buffer or an empty overlap returns before any pointer is formed.
    if (!buffer || lo > hi) return;
    std::copy(buffer + (lo - base), buffer + (hi - base) + 1, out.begin() + (lo - first));
}

} // namespace

int16_t& liveSample(int channel, int k)
{
    if (channel < 1 || channel > 2 || k < LiveRecord::kFirst || k > LiveRecord::kLast) return scratch();
    return acquisition.liveRecord[channel][k];
}

void copyLiveSamples(int channel, long first, std::span<int16_t> out)
{
    // The fill comes first, so entries beyond the record stay at 2048, the value liveSample reads
    // there.
    std::fill(out.begin(), out.end(), int16_t(2048));
    if (channel < 1 || channel > 2) return;
    const LiveRecord& record = acquisition.liveRecord[channel];
    copyOverlap(record.samples.data(), LiveRecord::kFirst, LiveRecord::kFirst, LiveRecord::kLast, first, out);
}

void copyReferenceSamples(int channel, long first, std::span<int16_t> out)
{
    std::fill(out.begin(), out.end(), int16_t(2048));
    if (channel < 1 || channel > 2) return;
    // Channel c owns buffers 2(c − 1) and 2(c − 1) + 1. Channel 1 uses buffers 0 and 1; channel 2
    // uses buffers 2 and 3.
    const size_t buffers = size_t(2 * (channel - 1));
    const auto& negative = memory.traceBuffers[buffers];
    const auto& positive = memory.traceBuffers[buffers + 1];
    // Example with first = −3 and out of size 6 (entries −3 … 2). The negative buffer overlaps −3
    // … −1 and copies from its index 503 into out[0 … 2]. The positive buffer overlaps 0 … 2 and
    // copies from its index 0 into out[3 … 5].
    copyOverlap(negative ? negative->data() : nullptr, -506, kReferenceFirst, -1, first, out);
    copyOverlap(positive ? positive->data() : nullptr, 0, 0, kReferenceLast, first, out);
}

int16_t& referenceSample(int channel, int k)
{
    if (channel < 1 || channel > 2 || k < kReferenceFirst || k > kReferenceLast) return scratch();
    const size_t first = size_t(2 * (channel - 1));
    auto& negative = memory.traceBuffers[first];
    auto& positive = memory.traceBuffers[first + 1];
    // Negative entries are offset by 506, so −506 is index 0 and −1 is index 505.
    if (k < 0) return negative ? (*negative)[size_t(k + 506)] : scratch();
    return positive ? (*positive)[size_t(k)] : scratch();
}

double channelFullScale(const DeviceRecord& record, int channel)
{
    // Only input modes 3 and 4 of channel 2 switch to the ohm and current tables. Every other case
    // uses the volts table with range[2] for channel 2 and range[1] otherwise.
    if (channel == 2 && record.ch2InputMode == 3) return rangeValueOf(RangeKind::ohm, record.range[2]);
    if (channel == 2 && record.ch2InputMode == 4) return rangeValueOf(RangeKind::current, record.range[2]);
    return rangeValueOf(RangeKind::volts, record.range[channel == 2 ? 2 : 1]);
}

double screenTimeAt(int tb) { return screenTimeOf(tb); }

double frequencyStepAt(int index) { return tables.spectrumDeltaF[size_t(clampIndex(index))]; }

int frequencyDecimalsAt(int index) { return tables.frequencyDecimals[size_t(clampIndex(index))]; }

} // namespace kv
