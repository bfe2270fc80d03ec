// The display adapter: mode table, planar and interleaved memory, EGA/VGA registers, palette, frames.
#include "platform/video.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/machine.h"

namespace pc {

namespace {

// Linear address of the planar window; peekSlow and pokeSlow subtract it from segment·16 + offset,
// so A000:0000 is offset 0 of every plane and an address below it is rejected rather than wrapped.
constexpr uint32_t kPlanarBase = 0xA0000;
// Distance between the banks of interleaved memory: in a two-bank mode with 80 bytes a row, row 5
// starts at 1·8192 + 2·80 = 8352.
constexpr uint32_t kBankSize = 8192;
constexpr uint32_t kBlack = packRgba(0, 0, 0);
constexpr uint32_t kWhite = packRgba(255, 255, 255);

// The standard EGA palette: the eight low-intensity colours, brown as red with secondary green, then
// the eight bright ones.
constexpr std::array<uint8_t, 16> kEgaPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// Four-colour EGA64 screen: black, light cyan, light magenta, white, so that its largest colour is white.
constexpr std::array<uint8_t, 4> kFourColours = {0x00, 0x3B, 0x3D, 0x3F};

// Stands in for a mode when there is no adapter: nothing is addressable and frames are black.
const VideoMode kNoMode{Adapter::none, 0, 640, 350, VideoMemory::planar, 0xA000, 0, 80, 0x0, 1};

// spread[b] holds one byte a pixel, pixel k (bit 7 − k of b) in byte k counted from the low end: 1 when set.
struct Spread {
    // Each set bit of b becomes a 1 in its own byte: b = 81h (pixels 0 and 7) gives
    // 0100000000000001h.
    std::array<uint64_t, 256> bytes{};
    Spread()
    {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                if (b & (0x80 >> k)) bytes[b] |= uint64_t(1) << (8 * k);
    }
};
// Built once at static initialisation and only read afterwards, so renders on any thread share it.
const Spread kSpread;

// Adapters built so far in this process (machines may be built on several threads).
std::atomic<uint64_t> adapterInstances{0};

// Combines new bits with the old byte under mask, as the put operation says; on is the colour's bit.
inline uint8_t combine(uint8_t old, uint8_t mask, bool on, PutOp op)
{
    // Only the bits in mask change. For example, copy with old = A0h, mask = 40h and on gives E0h;
    // exclusiveOr and inclusiveOr leave old alone when the colour bit is 0; inverse sets the
    // masked bits when the colour bit is 0 and clears them when it is 1.
    switch (op) {
    case PutOp::copy: return on ? uint8_t(old | mask) : uint8_t(old & ~mask);
    case PutOp::exclusiveOr: return on ? uint8_t(old ^ mask) : old;
    case PutOp::inclusiveOr: return on ? uint8_t(old | mask) : old;
    case PutOp::conjunction: return on ? old : uint8_t(old & ~mask);
    case PutOp::inverse: return on ? uint8_t(old & ~mask) : uint8_t(old | mask);
    }
    // Reached only for a value outside the enumerators, which leaves the byte unchanged.
    return old;
}

// in and out ask this on every access, so adapters that answer false read FFh and ignore writes
// even though attach claims the ports for all of them.
bool decodesEgaRegisters(Adapter a)
{
    switch (a) {
    case Adapter::ega:
    case Adapter::ega64:
    case Adapter::egaMono:
    case Adapter::ibm8514:
    case Adapter::vga: return true;
    case Adapter::none:
    case Adapter::cga:
    case Adapter::mcga:
    case Adapter::hercules:
    case Adapter::att400:
    case Adapter::pc3270: return false;
    }
    return false;
}

// Segment B000h (the Hercules-class modes) gets a 64 KiB window and every other segment 32 KiB.
// For example, B800:8000h lies 8000h past the base and is outside.
uint32_t windowSize(const VideoMode& m)
{
    return m.segment == 0xB000 ? 0x10000 : 0x8000;
}

// The colours of pixel values 0 … 15 in a mode.
std::array<uint32_t, 16> colourTable(const VideoMode& m, const std::array<uint8_t, 16>& palette)
{
    std::array<uint32_t, 16> lut{};
    // Two-colour modes ignore the palette: odd values are white and even ones black, so pixel
    // value 3 shows white and 2 shows black.
    if (m.maxColour == 1) {
        lut.fill(kWhite);
        lut[0] = kBlack;
        for (int i = 2; i < 16; i += 2) lut[i] = kBlack; // only bit 0 counts in two-colour modes
        return lut;
    }
    // The value is masked with maxColour, so in a four-colour mode value 6 shows palette entry 2.
    for (int i = 0; i < 16; ++i) lut[i] = egaColour(palette[i & m.maxColour]);
    return lut;
}

// Where row y starts in memory: in each plane (planar) or in the flat memory (interleaved).
size_t rowOffset(const VideoMode& m, int y)
{
    if (m.memory == VideoMemory::planar) return size_t(y) * m.bytesPerRow;
    // For example, Hercules (4 banks, 90 bytes a row) puts row 7 at 3·8192 + 1·90 = 24666.
    return size_t(y % m.banks) * kBankSize + size_t(y / m.banks) * m.bytesPerRow;
}

// Rows first … end - 1 of the picture into frame, which already has the mode's size.
void renderRows(const VideoMode& m, const std::array<uint32_t, 16>& lut, const uint8_t* memory, Frame& frame, int first,
                int end)
{
    // Eight pixels a byte; every listed width (640, 720) is a multiple of 8.
    const int bytes = m.width / 8;
    switch (m.memory) {
    case VideoMemory::planar: {
        // Planes the mode lacks are masked to zero so stray bytes in them add nothing; with planes
        // = 3h, keep2 and keep3 are 0.
        const uint8_t keep0 = (m.planes & 1) ? 0xFF : 0, keep1 = (m.planes & 2) ? 0xFF : 0;
        const uint8_t keep2 = (m.planes & 4) ? 0xFF : 0, keep3 = (m.planes & 8) ? 0xFF : 0;
        const uint8_t* p0 = memory;
        const uint8_t* p1 = memory + 65536;
        const uint8_t* p2 = memory + 2 * 65536;
        const uint8_t* p3 = memory + 3 * 65536;
        for (int y = first; y < end; ++y) {
            const size_t row = rowOffset(m, y);
            uint32_t* out = frame.pixels.data() + size_t(y) * m.width;
            for (int i = 0; i < bytes; ++i) {
                const size_t o = row + i;
                // Shifting plane p's spread value left by p puts that plane's bit in bit p of each
                // byte. Each spread byte is 0 or 1, so nothing carries. A pixel set in planes 0
                // and 2 gets 1|4 = 5, which selects lut[5].
                const uint64_t idx = kSpread.bytes[p0[o] & keep0] | kSpread.bytes[p1[o] & keep1] << 1 |
                                     kSpread.bytes[p2[o] & keep2] << 2 | kSpread.bytes[p3[o] & keep3] << 3;
                for (int k = 0; k < 8; ++k) out[k] = lut[(idx >> (8 * k)) & 0x0F];
                out += 8;
            }
        }
        break;
    }
    case VideoMemory::interleaved:
        for (int y = first; y < end; ++y) {
            const uint8_t* src = memory + rowOffset(m, y);
            uint32_t* out = frame.pixels.data() + size_t(y) * m.width;
            for (int i = 0; i < bytes; ++i) {
                const uint8_t b = src[i];
                // Interleaved modes hold one bit a pixel, so only lut[0] and lut[1] are ever used.
                for (int k = 0; k < 8; ++k) out[k] = (b & (0x80 >> k)) ? lut[1] : lut[0];
                out += 8;
            }
        }
        break;
    }
}

// Whether row y holds other bytes in the two memories (every plane of a planar mode).
bool rowDiffers(const VideoMode& m, const uint8_t* a, const uint8_t* b, int y)
{
    const size_t o = rowOffset(m, y), bytes = size_t(m.width / 8);
    if (m.memory == VideoMemory::interleaved) return std::memcmp(a + o, b + o, bytes) != 0;
    // All four planes are compared whatever the mode's plane mask says.
    for (size_t p = 0; p < 4; ++p)
        if (std::memcmp(a + p * 65536 + o, b + p * 65536 + o, bytes) != 0) return true;
    return false;
}

void renderMemory(const VideoMode& m, bool graphics, const std::array<uint8_t, 16>& palette,
                  const uint8_t* memory, Frame& frame)
{
    frame.width = m.width;
    frame.height = m.height;
    frame.pixels.resize(size_t(m.width) * m.height);
    // Text mode and the missing adapter give black at the mode's size; memory is not read then and
    // may be null.
    if (!graphics || m.adapter == Adapter::none) {
        std::fill(frame.pixels.begin(), frame.pixels.end(), kBlack);
        return;
    }
    renderRows(m, colourTable(m, palette), memory, frame, 0, m.height);
}

} // namespace

const std::vector<VideoMode>& videoModes()
{
    using enum VideoMemory;
    // The order matters: detectedVideoMode takes the last entry of each adapter. VGA therefore
    // gets mode 2 (640×480) and EGA64 gets mode 1 with planes 0 and 1.
    static const std::vector<VideoMode> modes = {
        {Adapter::cga, 4, 640, 200, interleaved, 0xB800, 2, 80, 0x1, 1},
        {Adapter::mcga, 4, 640, 200, interleaved, 0xB800, 2, 80, 0x1, 1},
        {Adapter::ega, 0, 640, 200, planar, 0xA000, 0, 80, 0xF, 15},
        {Adapter::ega, 1, 640, 350, planar, 0xA000, 0, 80, 0xF, 15},
        {Adapter::ega64, 0, 640, 200, planar, 0xA000, 0, 80, 0xF, 15},
        {Adapter::ega64, 1, 640, 350, planar, 0xA000, 0, 80, 0x3, 3},
        {Adapter::egaMono, 3, 640, 350, planar, 0xA000, 0, 80, 0x1, 1},
        {Adapter::ibm8514, 0, 640, 480, planar, 0xA000, 0, 80, 0xF, 15},
        {Adapter::hercules, 0, 720, 348, interleaved, 0xB000, 4, 90, 0x1, 1},
        {Adapter::att400, 4, 640, 200, interleaved, 0xB800, 2, 80, 0x1, 1},
        {Adapter::att400, 5, 640, 400, interleaved, 0xB800, 4, 80, 0x1, 1},
        {Adapter::vga, 0, 640, 200, planar, 0xA000, 0, 80, 0xF, 15},
        {Adapter::vga, 1, 640, 350, planar, 0xA000, 0, 80, 0xF, 15},
        {Adapter::vga, 2, 640, 480, planar, 0xA000, 0, 80, 0xF, 15},
        {Adapter::pc3270, 0, 720, 350, interleaved, 0xB000, 4, 90, 0x1, 1},
    };
    return modes;
}

const VideoMode* findVideoMode(Adapter adapter, int number)
{
    // Returns a pointer into the function-local static table, which lives until the process ends.
    for (const VideoMode& m : videoModes())
        if (m.adapter == adapter && m.number == number) return &m;
    return nullptr;
}

const VideoMode* detectedVideoMode(Adapter adapter)
{
    // found is overwritten on each match, so the last entry wins; Adapter::none has no entry and
    // gets nullptr.
    const VideoMode* found = nullptr;
    for (const VideoMode& m : videoModes())
        if (m.adapter == adapter) found = &m;
    return found;
}

uint32_t egaColour(uint8_t code)
{
    // A primary bit adds AAh and a secondary bit 55h, so a channel is at most FFh. For example,
    // code 07h gives AAh, AAh, AAh.
    auto channel = [code](int primary, int secondary) {
        return uint8_t(((code >> primary) & 1) * 0xAA + ((code >> secondary) & 1) * 0x55);
    };
    return packRgba(channel(2, 5), channel(1, 4), channel(0, 3));
}

Video::Video(Adapter adapter)
    : adapter_(adapter), instance_(++adapterInstances), memory_(4 * kPlaneSize, 0)
{
    const VideoMode* m = detectedVideoMode(adapter);
    // kNoMode stands in when the adapter has no modes, so mode_ is never null and later code
    // dereferences it without a check.
    mode_ = m ? m : &kNoMode;
    palette_ = defaultPalette();
    // writePlanes_ must be set before refreshByteAccess, which builds the write pointers from it.
    // graphics_ starts false, so frames stay black until setMode.
    writePlanes_ = mapMask_ & mode_->planes;
    refreshByteAccess();
}

void Video::refreshByteAccess()
{
    // Adapter::none is excluded although kNoMode is planar, so its byte access goes to peekSlow
    // and pokeSlow, which read FFh and ignore writes.
    planarAccess_ = adapter_ != Adapter::none && mode_->memory == VideoMemory::planar;
    // readPlane_ stays null when the read map selects a plane the mode lacks, and peek then reads
    // 0. For example, EGA mono (planes 1h) with read map 2.
    readPlane_ = ((mode_->planes >> readMap_) & 1) ? plane(readMap_) : nullptr;
    writePlaneCount_ = 0;
    for (int p = 0; p < 4; ++p)
        if (writePlanes_ & (1 << p)) writePlane_[writePlaneCount_++] = plane(p);
}

void Video::attach(PortBus& bus)
{
    // Both ranges are claimed for every adapter; in and out do the filtering.
    bus.attach(0x3C4, 0x3C5, this);
    bus.attach(0x3CE, 0x3CF, this);
}

bool Video::setMode(int number)
{
    const VideoMode* m = findVideoMode(adapter_, number);
    // The lookup happens before anything is touched, so a missing mode leaves the adapter as it
    // was.
    if (!m) return false;
    mode_ = m;
    graphics_ = true;
    std::fill(memory_.begin(), memory_.end(), 0);
    palette_ = defaultPalette();
    mapMask_ = 0x0F;
    writePlanes_ = mapMask_ & mode_->planes;
    readMap_ = 0;
    // This comes after mapMask_, writePlanes_ and readMap_ are reset, so the cached plane pointers
    // match the new mode.
    refreshByteAccess();
    // The bump makes the next publish copy the cleared memory and the new mode.
    ++changes_;
    return true;
}

void Video::setTextMode()
{
    // Counted as a change so that publish passes on the switch to a black frame.
    graphics_ = false;
    ++changes_;
}

std::array<uint8_t, 16> Video::defaultPalette() const
{
    std::array<uint8_t, 16> p = kEgaPalette;
    // Only the four-colour planar mode (EGA64 640×350) has its first four entries replaced;
    // entries 4 … 15 keep the EGA values.
    if (mode_->memory == VideoMemory::planar && mode_->maxColour == 3)
        std::copy(kFourColours.begin(), kFourColours.end(), p.begin());
    return p;
}

int32_t Video::flatOffset(uint16_t segment, uint16_t offset) const
{
    // This reaches at most FFFFh·16 + FFFFh, so uint32_t holds it. For example, B800:0010 gives
    // B8010h, which is offset 10h past base B8000h.
    const uint32_t linear = uint32_t(segment) * 16 + offset;
    const uint32_t base = uint32_t(mode_->segment) * 16;
    // linear < base is tested first so that the unsigned subtraction cannot wrap.
    if (linear < base || linear - base >= windowSize(*mode_)) return -1;
    return int32_t(linear - base);
}

uint32_t Video::flatRowOffset(int y) const
{
    return uint32_t(y % mode_->banks) * kBankSize + uint32_t(y / mode_->banks) * mode_->bytesPerRow;
}

uint8_t Video::peekSlow(uint16_t segment, uint16_t offset) const
{
    if (adapter_ == Adapter::none) return 0xFF;
    switch (mode_->memory) {
    case VideoMemory::planar: {
        const uint32_t linear = uint32_t(segment) * 16 + offset;
        if (linear < kPlanarBase || linear - kPlanarBase >= kPlaneSize) return 0xFF;
        if (!((mode_->planes >> readMap_) & 1)) return 0;
        return plane(readMap_)[linear - kPlanarBase];
    }
    case VideoMemory::interleaved: {
        const int32_t o = flatOffset(segment, offset);
        // Interleaved memory is plane 0, which is large enough for either window size.
        return o < 0 ? 0xFF : plane(0)[o];
    }
    }
    return 0xFF;
}

void Video::pokeSlow(uint16_t segment, uint16_t offset, uint8_t value)
{
    if (adapter_ == Adapter::none) return;
    switch (mode_->memory) {
    case VideoMemory::planar: {
        const uint32_t linear = uint32_t(segment) * 16 + offset;
        if (linear < kPlanarBase || linear - kPlanarBase >= kPlaneSize) return;
        const uint32_t o = linear - kPlanarBase;
        for (int p = 0; p < 4; ++p)
            if (writePlanes_ & (1 << p)) plane(p)[o] = value;
        break;
    }
    case VideoMemory::interleaved: {
        const int32_t o = flatOffset(segment, offset);
        if (o < 0) return;
        plane(0)[o] = value;
        break;
    }
    }
    // Counted only when the write landed inside the window; ignored writes leave changes_ alone.
    ++changes_;
}

uint8_t Video::in(uint16_t port)
{
    if (!decodesEgaRegisters(adapter_)) return 0xFF;
    switch (port) {
    case 0x3C4: return seqIndex_;
    // out masks the indices to 0 … 7 and 0 … 15, which matches the sizes of seqRegs_ and gcRegs_.
    case 0x3C5: return seqRegs_[seqIndex_];
    case 0x3CE: return gcIndex_;
    case 0x3CF: return gcRegs_[gcIndex_];
    }
    return 0xFF;
}

void Video::out(uint16_t port, uint8_t value)
{
    if (!decodesEgaRegisters(adapter_)) return;
    switch (port) {
    case 0x3C4: seqIndex_ = value & 0x07; break;
    case 0x3C5:
        seqRegs_[seqIndex_] = value;
        // Drawing selects the same planes again and again: the byte access stays as it is then.
        if (seqIndex_ == 2 && (value & 0x0F) != mapMask_) {
            mapMask_ = value & 0x0F;
            // This is limited to the planes the mode has: a map mask of Fh in EGA64 640×350 writes
            // planes 0 and 1 only.
            writePlanes_ = mapMask_ & mode_->planes;
            refreshByteAccess();
        }
        break;
    case 0x3CE: gcIndex_ = value & 0x0F; break;
    case 0x3CF:
        gcRegs_[gcIndex_] = value;
        // Only the low two bits select the plane (0 … 3); the pointers are rebuilt only when the
        // selection actually changes.
        if (gcIndex_ == 4 && (value & 0x03) != readMap_) {
            readMap_ = value & 0x03;
            refreshByteAccess();
        }
        break;
    }
}

void Video::setPaletteEntry(int index, uint8_t code)
{
    // The index wraps to 0 … 15 (17 writes entry 1) and the code is cut to 6 bits.
    palette_[index & 15] = code & 0x3F;
    ++changes_;
}

int Video::pixel(int x, int y) const
{
    // Bit 7 is the leftmost pixel: x = 10 is byte 1, bit 20h.
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    switch (mode_->memory) {
    case VideoMemory::planar: {
        const size_t o = size_t(y) * mode_->bytesPerRow + (x >> 3);
        int v = 0;
        for (int p = 0; p < 4; ++p)
            if ((mode_->planes >> p) & 1 && (plane(p)[o] & bit)) v |= 1 << p;
        return v;
    }
    case VideoMemory::interleaved: return (plane(0)[flatRowOffset(y) + (x >> 3)] & bit) ? 1 : 0;
    }
    return 0;
}

void Video::plot(int x, int y, int colour, PutOp op)
{
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    switch (mode_->memory) {
    case VideoMemory::planar: {
        const size_t o = size_t(y) * mode_->bytesPerRow + (x >> 3);
        for (int p = 0; p < 4; ++p)
            if (writePlanes_ & (1 << p)) plane(p)[o] = combine(plane(p)[o], bit, (colour >> p) & 1, op);
        break;
    }
    case VideoMemory::interleaved: {
        uint8_t& b = plane(0)[flatRowOffset(y) + (x >> 3)];
        b = combine(b, bit, colour & 1, op);
        break;
    }
    }
    ++changes_;
}

void Video::fillSpan(int y, int x1, int x2, int colour, PutOp op)
{
    // headMask covers x1 and everything right of it in its byte, and tailMask everything up to and
    // including x2. For x1 = 3 and x2 = 12 that gives byte 0 with mask 1Fh and byte 1 with mask
    // F8h.
    const int firstByte = x1 >> 3, lastByte = x2 >> 3;
    const uint8_t headMask = uint8_t(0xFF >> (x1 & 7));
    const uint8_t tailMask = uint8_t(0xFF << (7 - (x2 & 7)));
    auto spanIn = [&](uint8_t* row, bool on) {
        // When both ends fall in one byte the masks are intersected: x1 = 2 and x2 = 5 give 3Fh &
        // FCh = 3Ch.
        if (firstByte == lastByte) {
            row[firstByte] = combine(row[firstByte], headMask & tailMask, on, op);
            return;
        }
        row[firstByte] = combine(row[firstByte], headMask, on, op);
        for (int i = firstByte + 1; i < lastByte; ++i) row[i] = combine(row[i], 0xFF, on, op);
        row[lastByte] = combine(row[lastByte], tailMask, on, op);
    };
    switch (mode_->memory) {
    case VideoMemory::planar:
        for (int p = 0; p < 4; ++p)
            if (writePlanes_ & (1 << p)) spanIn(plane(p) + size_t(y) * mode_->bytesPerRow, (colour >> p) & 1);
        break;
    case VideoMemory::interleaved: spanIn(plane(0) + flatRowOffset(y), colour & 1); break;
    }
    ++changes_;
}

void Video::present(Frame& frame) const
{
    // Reads the live memory rather than a snapshot, so it belongs on the thread that drives the
    // adapter.
    renderMemory(*mode_, graphics_, palette_, memory_.data(), frame);
}

bool Video::publish()
{
    // The lock keeps latest on other threads from copying published_ while it is half written.
    std::lock_guard lock(publishMutex_);
    // publishedChanges_ starts at ~0, so the first call always copies, even while changes_ is
    // still 0.
    if (changes_ == publishedChanges_) return false;
    publishedChanges_ = changes_;
    published_.mode = mode_;
    published_.graphics = graphics_;
    published_.palette = palette_;
    published_.memory = memory_;
    // Versions start at 1 here, so a VideoSnapshot still at version 0 always receives the first
    // publication.
    ++published_.version;
    return true;
}

RowSpan Video::renderChanges(const VideoSnapshot& snapshot, const VideoSnapshot& shown, Frame& frame)
{
    const VideoMode& m = snapshot.mode ? *snapshot.mode : kNoMode;
    const VideoMode& before = shown.mode ? *shown.mode : kNoMode;
    // The mode is compared by address, since every mode is an entry of the static table or
    // kNoMode. A snapshot without the full 256 KiB, such as a default-constructed shown, also
    // forces a whole render.
    const bool whole = &m != &before || snapshot.graphics != shown.graphics || snapshot.palette != shown.palette ||
                       frame.width != m.width || frame.height != m.height ||
                       frame.pixels.size() != size_t(m.width) * size_t(m.height) ||
                       snapshot.memory.size() < 4 * kPlaneSize || shown.memory.size() < 4 * kPlaneSize;
    if (whole) {
        render(snapshot, frame);
        return {0, frame.height};
    }
    // Both pictures are black here (same mode, same graphics flag), so nothing needs drawing.
    if (!snapshot.graphics || m.adapter == Adapter::none) return {};
    int first = -1, last = -1;
    // One span covers the first and last differing rows and the unchanged rows between them: if
    // rows 10 and 40 differ, rows 10 … 40 are rendered and {10, 41} is returned.
    for (int y = 0; y < m.height; ++y)
        if (rowDiffers(m, snapshot.memory.data(), shown.memory.data(), y)) {
            if (first < 0) first = y;
            last = y;
        }
    // When no row differs, the frame is left untouched and the span is empty.
    if (first < 0) return {};
    renderRows(m, colourTable(m, snapshot.palette), snapshot.memory.data(), frame, first, last + 1);
    return {first, last + 1};
}

bool Video::latest(VideoSnapshot& out) const
{
    std::lock_guard lock(publishMutex_);
    // Returns false, leaving out as it was, when nothing has been published yet or out already
    // holds this version.
    if (!published_.mode || published_.version == out.version) return false;
    out.mode = published_.mode;
    out.graphics = published_.graphics;
    out.palette = published_.palette;
    // Resizing before the copy lets out keep its buffer from call to call.
    out.memory.resize(published_.memory.size());
    std::memcpy(out.memory.data(), published_.memory.data(), published_.memory.size());
    out.version = published_.version;
    return true;
}

void Video::render(const VideoSnapshot& snapshot, Frame& frame)
{
    const VideoMode& m = snapshot.mode ? *snapshot.mode : kNoMode;
    // A snapshot without full memory renders black at its mode's size; graphics is passed as
    // false, so the null memory is never read.
    if (snapshot.memory.size() < 4 * kPlaneSize) {
        renderMemory(m, false, snapshot.palette, nullptr, frame);
        return;
    }
    renderMemory(m, snapshot.graphics, snapshot.palette, snapshot.memory.data(), frame);
}

Video& installVideo(Machine& machine, Adapter adapter)
{
    machine.video = std::make_shared<Video>(adapter);
    // The new adapter takes over the register ports on the machine's bus.
    machine.video->attach(machine.bus);
    // The global byte access is redirected only when this machine is the installed one; the raw
    // pointer is owned by machine.video.
    if (installed() && &pc::machine() == &machine) detail::installedVideo = machine.video.get();
    return *machine.video;
}

} // namespace pc
