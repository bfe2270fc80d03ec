// Trace rendering: sample records reduced to one value per column, then one left-to-right sweep that
// erases and redraws each column in place, straight into video memory.
#include "display/trace_render.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "display/crosshair.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "display/axis_labels.h"
#include "screen/graphics_setup.h"
#include "screen/screen_layout.h"
#include "display/trace_sources.h"
#include "screen/video_draw.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "screen/mouse_cursor.h"
#include "model/data_file_format.h"
#include "model/preferences.h"

namespace kv {

TraceState traceState;

namespace {

constexpr int kLastSweepColumn = 499;
constexpr int16_t kZeroCode = 2048;
constexpr int kBlockSize = 503; // source values S[0] … S[502] of one trace

using SourceBlock = std::array<int16_t, kBlockSize>;

// Screen row, unrounded, of a sample value under a channel's pixels per sample unit and base row.
double scaledRow(int value, double step, double base) { return (8.0 * value - 16384.0) * step + base; }

// Rows round halves up; rows below zero are clamped to the first trace row anyway, so truncating y + 0.5
// gives the same row as rounding halves away from zero.
long roundRow(double y) { return y > -1e9 && y < 1e9 ? long(y + 0.5) : (y < 0 ? -1 : 100000); }

int16_t clampRow(long y)
{
    const ScreenLayout& s = screenLayout;
    return int16_t(std::clamp<long>(y, s.firstTraceRow, s.lastTraceRow));
}

// Traces 1 and 3 (channel 1) live in plane 0, traces 2 and 4 in plane 1; only with colour display.
void selectPlaneOf(int trace)
{
    if (!graphicsState.colourDisplay) return;
    if (trace % 2 == 0)
        selectChannel1Plane();
    else
        selectChannel2Plane();
}

// The adapter the sweeps write to, fetched once per sweep rather than once per pixel; the machine is
// told that drawing happened, as every byte write through the services would.
pc::Video* sweepVideo()
{
    if (!pc::installed()) return nullptr;
    pc::Machine& m = pc::machine();
    ++m.activity;
    return m.video.get();
}

// One column of the graticule as the sweeps write it, in the planes selected. Every row is read first and
// written only when its pixel changes, so that a trace that stays where it was costs reads only, and with
// several planes selected an unchanged byte is not copied from the plane read into the others.
struct ColumnPen {
    pc::VideoBytes& bytes;
    uint16_t column; // byte of the column within a row
    uint8_t bit;
    uint8_t keep;    // every bit but the column's
    uint8_t dots;    // the column's graticule flags, against the rows' flags

    ColumnPen(pc::VideoBytes& b, int c)
        : bytes(b), column(screenLayout.columnByte[size_t(kGraticuleLeft + c)]),
          bit(screenLayout.setMask[size_t(kGraticuleLeft + c)]), keep(screenLayout.clearMask[size_t(kGraticuleLeft + c)]),
          dots(screenLayout.columnFlags[size_t(c)])
    {
    }

    bool graticule(int y) const { return (dots & screenLayout.rowFlags[size_t(y)]) != 0; }
    void clearRow(int y) const
    {
        const uint16_t at = uint16_t(screenLayout.rowOffset[size_t(y)] + column);
        const uint8_t old = bytes.peek(at);
        if (old & bit) bytes.poke(at, uint8_t(old & keep));
    }
    void setRow(int y) const
    {
        const uint16_t at = uint16_t(screenLayout.rowOffset[size_t(y)] + column);
        const uint8_t old = bytes.peek(at);
        if (!(old & bit)) bytes.poke(at, uint8_t(old | bit));
    }
};

// Clears the pixels y0 … y1 of column c that are not graticule, in the planes selected.
void clearRun(int c, int y0, int y1)
{
    pc::Video* video = sweepVideo();
    if (!video) return;
    if (y0 > y1) std::swap(y0, y1);
    pc::VideoBytes bytes(*video, screenLayout.videoSegment);
    const ColumnPen pen(bytes, c);
    for (int y = y0; y <= y1; ++y)
        if (!pen.graticule(y)) pen.clearRow(y);
}

// Sets the pixels y0 … y1 of column c in the planes selected.
void setRun(int c, int y0, int y1)
{
    pc::Video* video = sweepVideo();
    if (!video) return;
    if (y0 > y1) std::swap(y0, y1);
    pc::VideoBytes bytes(*video, screenLayout.videoSegment);
    const ColumnPen pen(bytes, c);
    for (int y = y0; y <= y1; ++y) pen.setRow(y);
}

// The old segments to erase and the new ones to draw in one column of one layer, written with the result
// of erasing every old segment before drawing any new one, but touching each row once where segments
// overlap: a row of a new segment is set, a row of an old segment only is cleared unless it belongs to
// the graticule.
struct Span {
    int lo, hi;
};
struct PendingColumn {
    std::array<Span, 4> erase{}; // old segments, lo ≤ hi
    int erased = 0;
    std::array<Span, 4> draw{};  // new segments, lo ≤ hi
    int drawn = 0;
};
Span ordered(int a, int b) { return a <= b ? Span{a, b} : Span{b, a}; }

void eraseColumn(PendingColumn& pending, int trace, int c)
{
    const ColumnTable& t = traceState.traceY[size_t(trace)];
    pending.erase[size_t(pending.erased++)] = ordered(clampRow(t[size_t(c)]), clampRow(t[size_t(c + 1)]));
}

void drawColumn(PendingColumn& pending, int trace, int c, int16_t next)
{
    TraceState& ts = traceState;
    int16_t& current = ts.currentY[size_t(trace)];
    ts.traceY[size_t(trace)][size_t(c)] = current;
    pending.draw[size_t(pending.drawn++)] = ordered(current, next);
    current = next;
}

// Clears the rows of an old segment that no new segment of the column takes, leaving the graticule: the
// new segments are stepped over a piece at a time, not looked up row by row.
void clearOutside(const ColumnPen& pen, Span old, const PendingColumn& p)
{
    int y = old.lo;
    while (y <= old.hi) {
        int end = old.hi;
        bool inside = false;
        for (int d = 0; d < p.drawn; ++d) {
            const Span& kept = p.draw[size_t(d)];
            if (kept.lo <= y && y <= kept.hi) {
                y = kept.hi + 1;
                inside = true;
            } else if (kept.lo > y) {
                end = std::min(end, kept.lo - 1);
            }
        }
        if (inside) continue;
        for (; y <= end; ++y)
            if (!pen.graticule(y)) pen.clearRow(y);
    }
}

// Writes the pending segments into column c in the planes selected (of video, when there is one). A row
// met again finds what its first visit left and is not written twice.
void flushColumn(PendingColumn& p, pc::Video* video, int c)
{
    if (video && p.erased + p.drawn > 0) {
        pc::VideoBytes bytes(*video, screenLayout.videoSegment);
        const ColumnPen pen(bytes, c);
        for (int e = 0; e < p.erased; ++e) clearOutside(pen, p.erase[size_t(e)], p);
        for (int d = 0; d < p.drawn; ++d)
            for (int y = p.draw[size_t(d)].lo; y <= p.draw[size_t(d)].hi; ++y) pen.setRow(y);
    }
    p.erased = p.drawn = 0;
}

// Row of a trace in column c: its channel's scaling, or for the sum the two channels' rows added about
// the centre line.
int16_t rowOf(int trace, int c, bool sum)
{
    const TraceState& ts = traceState;
    if (sum) {
        const int first = trace == kLive1 ? kLive1 : kReference1;
        const double y = sampleRow(1, ts.columns[size_t(first)][size_t(c)]) +
                         sampleRow(2, ts.columns[size_t(first + 1)][size_t(c)]) - screenLayout.centre;
        return clampRow(roundRow(y));
    }
    return clampRow(roundRow(sampleRow(trace % 2 + 1, ts.columns[size_t(trace)][size_t(c)])));
}

void eraseTracesOverScreen(int first, int second)
{
    PendingColumn pending;
    selectPlaneOf(first);
    pc::Video* video = sweepVideo();
    for (int c = 1; c <= kLastSweepColumn; ++c) {
        eraseColumn(pending, first, c);
        eraseColumn(pending, second, c);
        flushColumn(pending, video, c);
    }
}

// --- X-Y plot ---

template <class Pixel>
void bresenham(int x0, int y0, int x1, int y1, Pixel pixel)
{
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        pixel(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void xyPixel(int x, int y, bool set)
{
    x = std::clamp(x, kGraticuleLeft + 1, kGraticuleRight - 1);
    y = clampRow(y);
    const int c = x - kGraticuleLeft;
    if (set)
        setRun(c, y, y);
    else
        clearRun(c, y, y);
}

// The lines between consecutive stored points of the live plot (tables 1, 2) or reference plot (3, 4).
void xyLines(int xTable, bool set)
{
    const ColumnTable& xs = traceState.traceY[size_t(xTable)];
    const ColumnTable& ys = traceState.traceY[size_t(xTable + 1)];
    for (int k = 1; k < kGraticuleColumns; ++k)
        bresenham(xs[size_t(k)], ys[size_t(k)], xs[size_t(k + 1)], ys[size_t(k + 1)],
                  [set](int x, int y) { xyPixel(x, y, set); });
}

void eraseXyPlot()
{
    if (graphicsState.colourDisplay) selectChannel1Plane();
    xyLines(kLive1, false);
    xyLines(kReference1, false);
}

void resetTracesToCentre()
{
    for (auto& t : traceState.traceY) t.fill(screenLayout.centre);
}

void drawXyPlot(bool withReference)
{
    TraceState& ts = traceState;
    for (int k = 1; k <= kGraticuleColumns; ++k) {
        ts.columns[kLive1][size_t(k)] = liveSample(1, k);
        ts.columns[kLive2][size_t(k)] = liveSample(2, k);
        ts.columns[kReference1][size_t(k)] = referenceSample(1, k);
        ts.columns[kReference2][size_t(k)] = referenceSample(2, k);
    }
    if (ts.xyDrawn) {
        eraseXyPlot();
    } else {
        eraseTracesOverScreen(kLive1, kReference1);
        eraseTracesOverScreen(kLive2, kReference2);
    }
    const DeviceRecord& live = recordOf(DeviceKind::Live);
    const ScreenLayout& s = screenLayout;
    const double g1 = live.gain[1], g2 = live.gain[2];
    const double xScale = 65.28 / g1;
    const double yScale = -32640.0 / s.height / g2;
    const double xBase = std::abs(g1) >= 1 ? live.xyHorizontalPosition * std::abs(g1) : live.xyHorizontalPosition;
    const double yBase = std::abs(g2) >= 1 ? -(live.xyVerticalPosition * std::abs(g2)) : -live.xyVerticalPosition;
    const int middle = (s.top + s.bottom) / 2;
    for (int plot : {kLive1, kReference1}) {
        for (int k = 1; k <= kGraticuleColumns; ++k) {
            const double a = ts.columns[size_t(plot)][size_t(k)], b = ts.columns[size_t(plot + 1)][size_t(k)];
            ts.traceY[size_t(plot)][size_t(k)] = int16_t(std::lround((8 * a - 16384) / xScale + 320 - xBase));
            ts.traceY[size_t(plot + 1)][size_t(k)] = int16_t(std::lround(middle + (8 * b - 16384) / yScale - yBase));
        }
    }
    if (graphicsState.colourDisplay) selectChannel1Plane();
    xyLines(kLive1, true);
    if (withReference) xyLines(kReference1, true);
    selectAllPlanes();
    ts.xyDrawn = true;
    ts.channel1Drawn = ts.channel2Drawn = false;
}

// --- scope sweeps ---

struct Sweep {
    bool channel1 = false; // traces 1 and 3 swept
    bool channel2 = false; // traces 2 and 4 swept
    bool sum = false;      // traces 1 and 3 show the sum of both channels
};

void sweepGroup(PendingColumn& pending, int live, int reference, int c, bool withReference, bool sum)
{
    drawColumn(pending, live, c, rowOf(live, c + 1, sum));
    if (withReference) drawColumn(pending, reference, c, rowOf(reference, c + 1, sum));
}

// Rows of a trace in columns 1 … 500.
void traceRows(int trace, bool sum, ColumnTable& rows)
{
    if (sum) {
        for (int c = 1; c <= kGraticuleColumns; ++c) rows[size_t(c)] = rowOf(trace, c, true);
        return;
    }
    // rowOf with the channel's scaling fetched once.
    const TraceState& ts = traceState;
    const ColumnTable& values = ts.columns[size_t(trace)];
    const size_t channel = size_t(trace % 2);
    const double step = ts.rowStep[channel], base = ts.traceBase[channel];
    for (size_t c = 1; c <= kGraticuleColumns; ++c)
        rows[c] = clampRow(roundRow(scaledRow(values[c], step, base)));
}

struct TraceList {
    std::array<int, 4> traces{};
    int count = 0;
    void add(int trace) { traces[size_t(count++)] = trace; }
};

// One layer of a sweep from left to right, in the planes selected while its columns are swept: the old
// segments of the traces erased go, the new segments of the traces drawn come (their rows in rows). With
// the memo of an unchanged screen, only the columns whose segments moved are written.
struct LayerSweep {
    TraceList erased;
    TraceList drawn;
    const std::array<ColumnTable, 4>& rows;
    const SweepMemo* unchanged;
    pc::Video* video = sweepVideo();
    std::array<bool, kTraceTableSize> moved{}; // with the memo: the column's row is not the one drawn last

    LayerSweep(const TraceList& e, const TraceList& d, const std::array<ColumnTable, 4>& r, const SweepMemo* memo)
        : erased(e), drawn(d), rows(r), unchanged(memo)
    {
        if (!unchanged) return;
        for (int i = 0; i < drawn.count; ++i) {
            const size_t t = size_t(drawn.traces[size_t(i)]);
            for (size_t c = 1; c <= kGraticuleColumns; ++c) moved[c] |= rows[t][c] != unchanged->traceY[t][c];
        }
    }

    // Columns from … to. The trace tables keep the old rows until finish, for the erase of the columns after.
    void sweep(int from, int to) const
    {
        PendingColumn pending;
        for (int c = from; c <= to; ++c) {
            // A column joins its row to the next column's: it moved when either row did.
            if (unchanged && !moved[size_t(c)] && !moved[size_t(c + 1)]) continue;
            for (int i = 0; i < erased.count; ++i) eraseColumn(pending, erased.traces[size_t(i)], c);
            for (int i = 0; i < drawn.count; ++i) {
                const ColumnTable& r = rows[size_t(drawn.traces[size_t(i)])];
                pending.draw[size_t(pending.drawn++)] = ordered(r[size_t(c)], r[size_t(c + 1)]);
            }
            flushColumn(pending, video, c);
        }
    }

    // After the last column: the drawn traces' tables hold their new rows, and each goes on from its row in
    // column 500.
    void finish() const
    {
        TraceState& ts = traceState;
        for (int i = 0; i < drawn.count; ++i) {
            const size_t t = size_t(drawn.traces[size_t(i)]);
            std::copy(rows[t].begin() + 1, rows[t].begin() + kGraticuleColumns + 1, ts.traceY[t].begin() + 1);
            ts.currentY[t] = rows[t][kGraticuleColumns];
        }
    }
};

// The set-up of a sweep on video; one layer for all leaves its planes as they are selected.
SweepSetUp sweepSetUp(const pc::Video& video, Sweep sweep, bool withReference)
{
    const ScreenLayout& s = screenLayout;
    const bool layers = graphicsState.colourDisplay;
    return SweepSetUp{.adapter = video.instance(),
                      .screenClass = s.screenClass,
                      .addressing = s.addressing,
                      .videoSegment = s.videoSegment,
                      .colourDisplay = layers,
                      .mapMask = layers ? uint8_t(0) : video.mapMask(),
                      .readMap = layers ? uint8_t(0) : video.readMap(),
                      .channel1 = sweep.channel1,
                      .channel2 = sweep.channel2,
                      .withReference = withReference};
}

void runSweep(Sweep sweep, bool withReference)
{
    TraceState& ts = traceState;
    if (ts.xyDrawn) {
        eraseXyPlot();
        resetTracesToCentre();
        ts.xyDrawn = false;
    }
    if (!sweep.channel2 && ts.channel2Drawn) eraseTracesOverScreen(kLive2, kReference2);
    if (!sweep.channel1 && ts.channel1Drawn) eraseTracesOverScreen(kLive1, kReference1);

    // The rows of every trace drawn, worked out before any column is written: each column joins its row
    // to the next column's.
    std::array<ColumnTable, 4> rows;
    TraceList drawn1, drawn2;
    if (sweep.channel1) {
        drawn1.add(kLive1);
        if (withReference) drawn1.add(kReference1);
    }
    if (sweep.channel2) {
        drawn2.add(kLive2);
        if (withReference) drawn2.add(kReference2);
    }
    for (const TraceList* drawn : {&drawn1, &drawn2})
        for (int i = 0; i < drawn->count; ++i) {
            const int t = drawn->traces[size_t(i)];
            traceRows(t, sweep.sum && t % 2 == 0, rows[size_t(t)]);
        }

    pc::Video* video = pc::installed() ? pc::machine().video.get() : nullptr;
    SweepMemo& memo = ts.lastSweep;
    const SweepSetUp setUp = video ? sweepSetUp(*video, sweep, withReference) : SweepSetUp{};
    const SweepMemo* unchanged = video && memo.valid && memo.setUp == setUp && memo.changes == video->changes() &&
                                         memo.traceY == ts.traceY
                                     ? &memo
                                     : nullptr;
    if (graphicsState.colourDisplay) {
        // Each channel in its own plane: erasing one never touches the other, and one layer's writes leave
        // the other's memo true. The planes take turns every eight columns (one byte of a row), a
        // selection of both registers each turn.
        const LayerSweep layer1(TraceList{{kLive1, kReference1}, 2}, drawn1, rows, unchanged);
        const LayerSweep layer2(TraceList{{kLive2, kReference2}, 2}, drawn2, rows, unchanged);
        constexpr int kColumnsPerTurn = 8;
        for (int from = 1; from <= kLastSweepColumn; from += kColumnsPerTurn) {
            const int to = std::min(from + kColumnsPerTurn - 1, kLastSweepColumn);
            if (sweep.channel1) {
                selectChannel1Plane();
                layer1.sweep(from, to);
            }
            if (sweep.channel2) {
                selectChannel2Plane();
                layer2.sweep(from, to);
            }
        }
        if (sweep.channel1) layer1.finish();
        if (sweep.channel2) layer2.finish();
    } else {
        // One layer for everything: every old segment of a column is erased before any new one is drawn,
        // so that one channel's erase cannot cut the other's new segment.
        TraceList erased, drawn;
        for (const TraceList* d : {&drawn1, &drawn2})
            for (int i = 0; i < d->count; ++i) drawn.add(d->traces[size_t(i)]);
        if (sweep.channel1) erased.add(kLive1), erased.add(kReference1);
        if (sweep.channel2) erased.add(kLive2), erased.add(kReference2);
        const LayerSweep layer(erased, drawn, rows, unchanged);
        layer.sweep(1, kLastSweepColumn);
        layer.finish();
    }
    selectAllPlanes();
    memo.valid = video != nullptr;
    if (video) {
        memo.setUp = setUp;
        memo.changes = video->changes();
        memo.traceY = ts.traceY;
    }
    ts.channel1Drawn = sweep.channel1;
    ts.channel2Drawn = sweep.channel2;
}

// --- column sources ---

int16_t sampleAt(const SampleRecord& r, long k)
{
    return k < SampleRecord::kFirst || k > SampleRecord::kLast ? kZeroCode : r[int(k)];
}

void fillFromFilePage(const DeviceRecord& record, int channel, long first, SourceBlock& block);

// The bins that entry i of a spectrum on the logarithmic frequency axis takes the peak of, lo … hi; the
// same for every pass, so worked out once.
struct LogAxisBins {
    std::array<int16_t, kBlockSize> lo{}, hi{};
};
const LogAxisBins& logAxisBins()
{
    static const LogAxisBins bins = [] {
        LogAxisBins b;
        for (int i = 0; i < kBlockSize; ++i) {
            const int hi = int(std::lround(std::pow(500.0, i / 500.0)));
            const int lo = int(std::lround(std::pow(500.0, (i - 1) / 500.0)));
            b.hi[size_t(i)] = int16_t(std::min(hi, 500));
            b.lo[size_t(i)] = int16_t(std::clamp(lo, 0, 500));
        }
        return b;
    }();
    return bins;
}

// Every entry of both blocks of a channel for the current device.
void collectSources(int channel, SourceBlock& live, SourceBlock& reference)
{
    const DeviceKind device = DeviceKind(shared.currentDevice);
    const DeviceRecord& record = currentRecord();
    long start = long(int64_t(record.viewPosition) * 500 / 4);
    switch (device) {
    case DeviceKind::Live:
        copyLiveSamples(channel, start, live);
        copyReferenceSamples(channel, start, reference);
        break;
    case DeviceKind::Hold:
        // The HOLD record's reference is the record read from disk, kept in the TRANS buffers.
        for (int i = 0; i < kBlockSize; ++i) {
            live[size_t(i)] = sampleAt(holdSamples(channel), start + i);
            reference[size_t(i)] = sampleAt(transSamples(channel), start + i);
        }
        break;
    case DeviceKind::Spectrum: {
        live.fill(-30000);
        reference.fill(-30000);
        const bool decibel = record.spectrumDecibel[channel] != 0;
        for (int i = 0; i < kBlockSize; ++i) {
            if (decibel) {
                live[size_t(i)] = decibelSpectrum(channel)[size_t(i)];
                reference[size_t(i)] = referenceSample(channel, i - 502);
            } else {
                live[size_t(i)] = int16_t(linearSpectrum(channel)[size_t(i)] + kZeroCode);
                reference[size_t(i)] = int16_t(referenceSample(channel, i) + kZeroCode);
            }
        }
        if (record.spectrumLogAxis) {
            const SourceBlock copied = live, copiedReference = reference;
            const LogAxisBins& bins = logAxisBins();
            for (int i = 0; i < kBlockSize; ++i) {
                const int lo = bins.lo[size_t(i)], hi = bins.hi[size_t(i)];
                int16_t m = copied[size_t(lo)];
                for (int b = lo; b <= hi; ++b) m = std::max(m, copied[size_t(b)]);
                live[size_t(i)] = m;
                // The reference holds its bins at the same indices as the live spectrum.
                int16_t r = copiedReference[size_t(lo)];
                for (int b = lo; b <= hi; ++b) r = std::max(r, copiedReference[size_t(b)]);
                reference[size_t(i)] = r;
            }
        }
        break;
    }
    case DeviceKind::Trans:
        if (record.menuLayout == 1) {
            if (start + 502 > 7500) start = 7000;
            const long n = record.recordLength;
            for (int i = 0; i < kBlockSize; ++i) {
                live[size_t(i)] = sampleAt(transSamples(channel), start + i - n);
                reference[size_t(i)] = sampleAt(transSamples(channel), start + i);
            }
        } else {
            fillFromFilePage(record, channel, long(int64_t(record.viewPosition) * 125), live);
            reference.fill(kZeroCode);
        }
        break;
    case DeviceKind::Volt:
        live.fill(kZeroCode);
        reference.fill(kZeroCode);
        break;
    }
}

} // namespace

namespace {

// A page of the recorder's data file: records first … first + 502 of the file named by the record, in
// the data file type in force. Anything missing reads as the zero level.
void fillFromFilePage(const DeviceRecord& record, int channel, long first, SourceBlock& block)
{
    block.fill(kZeroCode);
    if (first < 0) return;
    // The name shown carries ".DAT" once a file was read or written through the menus; the recorder
    // stores the bare name it recorded under.
    std::string name = record.shownFileName.text();
    if (name.empty()) name = record.dataFileName.text();
    const auto endsInDat = [](const std::string& n) {
        if (n.size() < 4) return false;
        std::string tail = n.substr(n.size() - 4);
        for (char& c : tail) c = char(std::toupper(static_cast<unsigned char>(c)));
        return tail == ".DAT";
    };
    if (endsInDat(name)) name.resize(name.size() - 4);
    if (name.empty()) return;
    pc::Dos& dos = pc::dos();
    uint16_t handle = 0;
    if (dos.open(name + ".DAT", pc::DosOpenMode::read, handle) != pc::kDosOk) return;
    if (preferences.dataFileFormat == 1) {
        uint32_t position = 0;
        std::array<uint8_t, 4 * kBlockSize> bytes{};
        uint16_t done = 0;
        if (first <= 0x3FFFFFFF && dos.seek(handle, int32_t(first * 4), pc::DosSeekFrom::start, position) == pc::kDosOk &&
            dos.read(handle, bytes.data(), uint16_t(bytes.size()), done) == pc::kDosOk) {
            for (size_t i = 0; i < size_t(done / kByteRecordSize); ++i) {
                const DataCounts c = byteRecordCounts(bytes.data() + kByteRecordSize * i);
                block[i] = channel == 1 ? c.channel1 : c.channel2;
            }
        }
    } else {
        const DataScale scale{channelFullScale(record, channel)};
        const auto countOf = [&](std::string_view text) {
            const DataCounts c = asciiLineCounts(text, scale, scale);
            return channel == 1 ? c.channel1 : c.channel2;
        };
        std::array<char, 512> chunk{};
        std::string line;
        long lineNumber = 0;
        uint16_t done = 0;
        while (lineNumber < first + kBlockSize && dos.read(handle, chunk.data(), uint16_t(chunk.size()), done) == pc::kDosOk &&
               done > 0) {
            for (size_t i = 0; i < done && lineNumber < first + kBlockSize; ++i) {
                const char ch = chunk[i];
                if (ch == '\n') {
                    if (lineNumber >= first) block[size_t(lineNumber - first)] = countOf(line);
                    ++lineNumber;
                    line.clear();
                } else if (lineNumber >= first) {
                    line.push_back(ch);
                }
            }
        }
        if (!line.empty() && lineNumber >= first && lineNumber < first + kBlockSize)
            block[size_t(lineNumber - first)] = countOf(line);
    }
    dos.close(handle);
}

// Column c of a magnified window: each of 500/m samples spans m columns joined by straight lines.
void magnify(const SourceBlock& s, int m, int w, ColumnTable& columns)
{
    if (m == 1) {
        std::copy(s.begin() + 1 + w, s.begin() + 1 + w + kGraticuleColumns, columns.begin() + 1);
        return;
    }
    for (int j = 1; j <= kGraticuleColumns / m; ++j) {
        const int32_t a = s[size_t(j + w)], b = s[size_t(j + w + 1)];
        for (int i = 1; i <= m; ++i) columns[size_t((j - 1) * m + i)] = int16_t(a + ((i - 1) * (b - a)) / m);
    }
}

} // namespace

double sampleRow(int channel, int value)
{
    const size_t c = size_t(channel - 1);
    return scaledRow(value, traceState.rowStep[c], traceState.traceBase[c]);
}

void computeChannelScaling(const DeviceRecord& record, bool spectrum)
{
    const ScreenLayout& s = screenLayout;
    for (int ch = 1; ch <= 2; ++ch) {
        const double g = record.gain[ch];
        const double p = record.tracePosition[ch];
        const double magnifier = std::abs(g) >= 1 ? std::abs(g) : 1.0;
        const bool onBottom = spectrum && record.spectrumDecibel[ch] == 0;
        const double shift = onBottom ? p + s.height / 2 : p;
        traceState.traceBase[size_t(ch - 1)] = s.centre + shift * magnifier;
        traceState.traceScale[size_t(ch - 1)] = -32768.0 / (s.height * g);
        traceState.rowStep[size_t(ch - 1)] = -(s.height * g) / 32768.0;
    }
}

int magnificationWindowStart(const DeviceRecord& record)
{
    const int m = std::max<int>(record.magnification, 1);
    const int limit = int(std::lround(500.0 - 500.0 / m));
    return std::clamp<int>(record.magnifiedStart, 0, limit);
}

void buildColumns(int channel)
{
    if (channel < 1 || channel > 2) return;
    const DeviceRecord& record = currentRecord();
    SourceBlock live{}, reference{};
    collectSources(channel, live, reference);
    const int m = std::clamp<int>(record.magnification, 1, kGraticuleColumns);
    const int w = magnificationWindowStart(record);
    magnify(live, m, w, traceState.columns[size_t(channel - 1)]);
    magnify(reference, m, w, traceState.columns[size_t(channel + 1)]);
}

void drawChannelMode(int channelMode, bool withReference)
{
    const bool blackAndWhite = !graphicsState.colourDisplay;
    if (blackAndWhite) toggleCrosshair();
    switch (ChannelMode(channelMode)) {
    case ChannelMode::ch1:
        buildColumns(1);
        runSweep({.channel1 = true}, withReference);
        break;
    case ChannelMode::ch2:
        buildColumns(2);
        runSweep({.channel2 = true}, withReference);
        break;
    case ChannelMode::chop:
    case ChannelMode::compare:
    case ChannelMode::alternate:
        buildColumns(1);
        buildColumns(2);
        runSweep({.channel1 = true, .channel2 = true}, withReference);
        break;
    case ChannelMode::add:
        buildColumns(1);
        buildColumns(2);
        runSweep({.channel1 = true, .sum = true}, withReference);
        break;
    case ChannelMode::xyPlot: drawXyPlot(withReference); break;
    }
    if (blackAndWhite) toggleCrosshair();
}

void refreshTraces()
{
    const DeviceRecord* record = currentRecordIfAny();
    if (!record) return;
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Live:
    case DeviceKind::Hold:
    case DeviceKind::Trans: computeChannelScaling(*record, false); break;
    case DeviceKind::Spectrum: computeChannelScaling(*record, true); break;
    case DeviceKind::Volt: return;
    }
    drawChannelMode(record->channelMode, record->referenceShown != 0);
}

void wipeTraces()
{
    const ScreenLayout& s = screenLayout;
    MouseState& m = mouseState;
    const bool takeOff = mouseCursorOnScreen() && 60 < m.drawn.x && m.drawn.x < kGraticuleRight &&
                         s.top - 10 < m.drawn.y && m.drawn.y < s.bottom;
    if (takeOff) {
        m.cursorHidden = true;
        hideMouseCursor();
    }
    bool crosshair = false;
    switch (DeviceKind(shared.currentDevice)) {
    case DeviceKind::Hold:
    case DeviceKind::Spectrum:
    case DeviceKind::Trans: crosshair = true; break;
    case DeviceKind::Live:
    case DeviceKind::Volt: break;
    }
    if (crosshair) toggleCrosshair();
    if (traceState.xyDrawn) {
        eraseXyPlot();
    } else {
        eraseTracesOverScreen(kLive1, kReference1);
        eraseTracesOverScreen(kLive2, kReference2);
    }
    if (crosshair) toggleCrosshair();
    selectAllPlanes();
    if (takeOff) {
        m.cursorHidden = false;
        showMouseCursor();
    }
}

void prepareRoll()
{
    const DeviceRecord& record = recordOf(DeviceKind::Trans);
    computeChannelScaling(record, false);
    const bool sum = ChannelMode(record.channelMode) == ChannelMode::add;
    TraceState& ts = traceState;
    for (int t = 0; t < 4; ++t) ts.currentY[size_t(t)] = rowOf(t, 1, sum && t % 2 == 0);
    ts.sweepColumn = 1;
}

void rollStep(bool hideMouse)
{
    TraceState& ts = traceState;
    const ScreenLayout& s = screenLayout;
    const DeviceRecord& record = recordOf(DeviceKind::Trans);
    const int c = std::clamp<int>(ts.sweepColumn, 1, kLastSweepColumn);
    const bool withReference = record.referenceShown != 0;
    MouseState& m = mouseState;
    const int x = kGraticuleLeft + c;
    const bool takeOff = hideMouse && mouseCursorOnScreen() && x - 12 < m.drawn.x && m.drawn.x < x + 2 &&
                         s.top - 10 < m.drawn.y && m.drawn.y < s.bottom;
    if (takeOff) {
        m.cursorHidden = true;
        hideMouseCursor();
    }
    const bool blackAndWhite = !graphicsState.colourDisplay;
    if (blackAndWhite) toggleCrosshair();

    PendingColumn pending;
    pc::Video* video = sweepVideo();
    bool channel1 = false, channel2 = false, sum = false;
    switch (ChannelMode(record.channelMode)) {
    case ChannelMode::ch1: channel1 = true; break;
    case ChannelMode::ch2: channel2 = true; break;
    case ChannelMode::chop:
    case ChannelMode::compare:
    case ChannelMode::alternate: channel1 = channel2 = true; break;
    case ChannelMode::add: channel1 = sum = true; break;
    case ChannelMode::xyPlot: break;
    }
    if (blackAndWhite) {
        eraseColumn(pending, kLive1, c);
        if (withReference) eraseColumn(pending, kReference1, c);
        eraseColumn(pending, kLive2, c);
        if (withReference) eraseColumn(pending, kReference2, c);
        if (channel1) sweepGroup(pending, kLive1, kReference1, c, withReference, sum);
        if (channel2) sweepGroup(pending, kLive2, kReference2, c, withReference, false);
        flushColumn(pending, video, c);
    } else {
        selectChannel1Plane();
        eraseColumn(pending, kLive1, c);
        if (withReference) eraseColumn(pending, kReference1, c);
        if (channel1) sweepGroup(pending, kLive1, kReference1, c, withReference, sum);
        flushColumn(pending, video, c);
        selectChannel2Plane();
        eraseColumn(pending, kLive2, c);
        if (withReference) eraseColumn(pending, kReference2, c);
        if (channel2) sweepGroup(pending, kLive2, kReference2, c, withReference, false);
        flushColumn(pending, video, c);
    }

    ts.sweepColumn = int16_t(c + 1);
    if (ts.sweepColumn >= kGraticuleColumns) {
        for (int t = 0; t < 4; ++t) ts.traceY[size_t(t)][kGraticuleColumns] = ts.currentY[size_t(t)];
        ts.sweepColumn = 1;
    }
    selectAllPlanes();
    if (blackAndWhite) toggleCrosshair();
    if (takeOff) {
        m.cursorHidden = false;
        showMouseCursor();
    }
}

void resetTraceBuffers()
{
    for (auto& t : traceState.traceY) t.fill(screenLayout.centre);
    for (auto& t : traceState.columns) t.fill(kZeroCode);
    for (int ch = 1; ch <= 2; ++ch)
        for (int k = -505; k <= 505; ++k) liveSample(ch, k) = kZeroCode;
}

void resetDisplayGlobals()
{
    traceState = TraceState{};
    resetTraceBuffers();
    resetLabelState();
}

} // namespace kv
