// The display adapter of the virtual PC: its modes, video memory, EGA/VGA registers, palette and frames.
//
// The host chooses the adapter once (VGA unless told otherwise). The program reaches the memory in two
// ways that must agree: byte access by segment and offset, as its direct drawing does, and the graphics
// library of graph.h, which draws into the same memory. The window host never touches the memory from its
// own thread: the program's thread publishes a snapshot (from the host's pump) and the window renders that.
#pragma once
#include <array>
#include <functional>
#include <string_view>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ports.h"

namespace pc {

struct Machine;

// Adapters, numbered as the graphics library numbers its drivers (driver 0 asks for detection).
//
// ibm8514: detected and initialised as a 640×480 screen drawn like a 16-colour VGA one, so that the
//   program can see it and refuse it itself; nothing of the real adapter is modelled.
// att400: offers its CGA-compatible 640×200 mode 4 (two banks at B800h, as the CGA's) and its 640×400
//   mode 5 (four banks of 8 KiB at B800h, 80 bytes a row). The program is best served treating it as a
//   CGA in mode 4, for which its small-screen layout and CGA address tables hold unchanged.
// pc3270: 720×350, memory laid out as the Hercules card's (four banks at B000h, 90 bytes a row).
// none: no graphics adapter; detection reports "not detected".
enum class Adapter : uint8_t {
    none = 0,
    cga = 1,
    mcga = 2,
    ega = 3,
    ega64 = 4,
    egaMono = 5,
    ibm8514 = 6,
    hercules = 7,
    att400 = 8,
    vga = 9,
    pc3270 = 10,
};

// How a mode keeps its pixels.
enum class VideoMemory : uint8_t {
    planar,      // A000h, four 64 KiB planes, 80 bytes a row, bit 7 the leftmost pixel
    interleaved, // one bit a pixel in banks of 8 KiB: row y lives in bank y mod banks at (y div banks)·bytesPerRow
};

// One graphics mode of one adapter.
struct VideoMode {
    Adapter adapter;
    int number;          // the library's mode number
    int width;           // pixels
    int height;          // pixels
    VideoMemory memory;
    uint16_t segment;    // where the program finds the memory
    int banks;           // interleaved only: 2 (CGA class) or 4 (Hercules class, AT&T 640×400)
    int bytesPerRow;     // within one bank (interleaved) or one plane (planar)
    uint8_t planes;      // planar: mask of the planes that exist (EGA64 in 640×350: 0 and 1; EGA mono: 0)
    int maxColour;       // largest colour number (15, 3 or 1)
};

// Every mode offered; detection chooses the last one listed for the adapter.
const std::vector<VideoMode>& videoModes();
// The mode of adapter with the library's mode number, or nullptr when the adapter has none such.
const VideoMode* findVideoMode(Adapter adapter, int number);
// The mode the library's detection chooses for adapter (nullptr for none).
const VideoMode* detectedVideoMode(Adapter adapter);

// How library drawing and image puts combine a new pixel with the one in memory.
enum class PutOp : uint8_t { copy = 0, exclusiveOr = 1, inclusiveOr = 2, conjunction = 3, inverse = 4 };

// Packs a colour so that its bytes lie in memory as R, G, B, A.
constexpr uint32_t packRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    if constexpr (std::endian::native == std::endian::little)
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    else
        return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | uint32_t(a);
}

// The colour the EGA's 6-bit palette code rgbRGB (bit 0 blue … bit 5 secondary red) shows: each primary
// bit adds AAh to its channel, each secondary bit 55h. A VGA's colour converter starts with the same 64.
uint32_t egaColour(uint8_t code);

// One presented screen, row by row, one packed RGBA value a pixel.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Rows first … end - 1 of a frame; none when first == end.
struct RowSpan {
    int first = 0;
    int end = 0;
    bool empty() const { return first >= end; }
};

// Everything a frame is made of, copied at one moment; a window host renders it on its own thread.
struct VideoSnapshot {
    const VideoMode* mode = nullptr;      // the mode on screen
    bool graphics = false;                // graphics mode is on; text mode presents a black screen
    std::array<uint8_t, 16> palette{};    // palette registers
    std::vector<uint8_t> memory;          // 4 × 64 KiB: the planes, or plane 0 as the flat memory
    uint64_t version = 0;                 // grows with every change published
};

// The graphics library's state (graph.h), kept with the adapter it draws on so that a new machine
// starts with a fresh library.
struct ViewPort {
    int left = 0, top = 0, right = 0, bottom = 0; // screen coordinates, inclusive
    bool clip = true;                             // drawing is cut at the viewport's edges
};

struct GraphState {
    int result = 0;               // last result code, handed out and cleared by graphResult
    bool open = false;            // initGraph succeeded and closeGraph has not run
    int driver = 0;               // driver number in use
    int colour = 0;               // drawing colour
    int bkColour = 0;             // background colour number
    int fillPattern = 1;          // 0 empty, 1 solid, 12 user-defined
    int fillColour = 0;           // colour of fill patterns
    std::array<uint8_t, 8> userFill{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // pattern 12, bit 7 leftmost
    PutOp writeMode = PutOp::copy; // copy or exclusive-or, for lines and rectangles
    int justifyH = 0;             // 0 left, 1 centre, 2 right
    int justifyV = 2;             // 0 bottom, 1 centre, 2 top
    ViewPort view;                // current viewport
    bool refuseRegistration = false; // lets tests see the program's driver-error exit
};

// The adapter with its memory and registers. Sequencer at 3C4h/3C5h (index 2: map mask), graphics
// controller at 3CEh/3CFh (index 4: read map select); both are decoded only by EGA/VGA-class adapters.
class Video final : public PortDevice {
public:
    explicit Video(Adapter adapter);
    // Claims the EGA/VGA register ports. The bus must outlive the claim (the machine's does).
    void attach(PortBus& bus);

    Adapter adapter() const { return adapter_; }
    const VideoMode& mode() const { return *mode_; }
    bool graphicsActive() const { return graphics_; }
    // Enters graphics mode number of this adapter: memory cleared, default palette, all planes written,
    // plane 0 read. False (and nothing changed) when the adapter has no such mode.
    bool setMode(int number);
    // Back to text mode (the memory keeps its bytes; frames are black).
    void setTextMode();

    // Byte access by segment and offset, as the program's direct drawing does. Planar memory: a write goes
    // to every plane enabled in the map mask, a read comes from the plane the read map selects. Addresses
    // where the adapter has no memory read FFh and ignore writes.
    uint8_t peek(uint16_t segment, uint16_t offset) const
    {
        if (planarAccess_) {
            // The EGA/VGA window at A000h; anything below wraps to a large offset and reads as unmapped.
            const uint32_t o = uint32_t(segment) * 16 + offset - 0xA0000u;
            if (o >= kPlaneSize) return 0xFF;
            return readPlane_ ? readPlane_[o] : 0;
        }
        return peekSlow(segment, offset);
    }
    void poke(uint16_t segment, uint16_t offset, uint8_t value)
    {
        if (planarAccess_) {
            const uint32_t o = uint32_t(segment) * 16 + offset - 0xA0000u;
            if (o >= kPlaneSize) return;
            for (int i = 0; i < writePlaneCount_; ++i) writePlane_[i][o] = value;
            ++changes_;
            return;
        }
        pokeSlow(segment, offset, value);
    }

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    uint8_t mapMask() const { return mapMask_; }
    uint8_t readMap() const { return readMap_; }

    // Palette registers 0 … 15 (6-bit codes). Adapters with one colour on black show every set pixel
    // white whatever the palette says.
    void setPaletteEntry(int index, uint8_t code);
    uint8_t paletteEntry(int index) const { return palette_[index & 15]; }
    // The registers as the mode starts them.
    std::array<uint8_t, 16> defaultPalette() const;

    // Pixel access for the library, in screen coordinates that the caller keeps on the screen. Writes go
    // through the map mask like the adapter's own driver's: with one plane selected only that plane
    // changes. Reads gather every plane.
    int pixel(int x, int y) const;
    void plot(int x, int y, int colour, PutOp op);
    // Pixels x1 … x2 (x1 ≤ x2) of row y, a byte at a time where it can.
    void fillSpan(int y, int x1, int x2, int colour, PutOp op);

    // The screen as it is now, at the mode's resolution. Program thread (or any thread that owns it).
    void present(Frame& frame) const;
    // Program thread, from the host's pump: copies memory and palette for other threads when anything
    // changed since the last call; true when it did.
    bool publish();
    // Any thread: copies the last published snapshot into out when it is newer than out.version.
    bool latest(VideoSnapshot& out) const;
    static void render(const VideoSnapshot& snapshot, Frame& frame);
    // Brings frame, rendered from shown, up to snapshot by rendering only the rows whose memory differs (all of
    // them when the mode, the palette or graphics mode differ, or frame is not shown's picture in size).
    // Returns the rows rendered: a window that presents only changes uploads just those.
    static RowSpan renderChanges(const VideoSnapshot& snapshot, const VideoSnapshot& shown, Frame& frame);

    // Grows with every write to memory (whether it alters a byte or not), palette or mode, and with nothing
    // else: while it stands still, the picture is what it was.
    uint64_t changes() const { return changes_; }
    // A number no other adapter of this process has had, so that what the program remembers of one screen
    // is never taken for another's that came to live at the same address.
    uint64_t instance() const { return instance_; }
    GraphState graph; // the graphics library's state
    // Told of every text the library draws, in screen coordinates before justification (the host's text
    // log); empty for none.
    std::function<void(int x, int y, int justifyH, int justifyV, int colour, std::string_view cp437)> textObserver;

private:
    friend class VideoBytes;
    uint8_t* plane(int p) { return memory_.data() + size_t(p) * kPlaneSize; }
    const uint8_t* plane(int p) const { return memory_.data() + size_t(p) * kPlaneSize; }
    // Offset of address segment:offset in the flat memory of an interleaved mode, or -1.
    int32_t flatOffset(uint16_t segment, uint16_t offset) const;
    uint32_t flatRowOffset(int y) const;
    uint8_t peekSlow(uint16_t segment, uint16_t offset) const;
    void pokeSlow(uint16_t segment, uint16_t offset, uint8_t value);
    // The direct byte access of planar modes is the drawing hot path: the planes it reaches are worked out
    // once, whenever mode, map mask or read map change.
    void refreshByteAccess();

    static constexpr size_t kPlaneSize = 65536;
    Adapter adapter_;
    uint64_t instance_;
    const VideoMode* mode_;
    bool graphics_ = false;
    std::vector<uint8_t> memory_;        // 4 planes of 64 KiB; interleaved modes use plane 0
    uint8_t mapMask_ = 0x0F;             // sequencer register 2 as written
    uint8_t writePlanes_ = 0x0F;         // map mask limited to the planes the mode has
    uint8_t readMap_ = 0;                // graphics controller register 4
    uint8_t seqIndex_ = 0, gcIndex_ = 0; // index registers of 3C4h and 3CEh
    std::array<uint8_t, 8> seqRegs_{};   // sequencer registers as written
    std::array<uint8_t, 16> gcRegs_{};   // graphics controller registers as written
    std::array<uint8_t, 16> palette_{};
    uint64_t changes_ = 0;               // bumped by every write to memory, palette or mode
    bool planarAccess_ = false;          // byte access goes through the plane pointers below
    uint8_t* readPlane_ = nullptr;       // the plane the read map selects, or none the mode has
    std::array<uint8_t*, 4> writePlane_{}; // the planes a byte write reaches
    int writePlaneCount_ = 0;
    uint64_t publishedChanges_ = ~uint64_t(0);
    mutable std::mutex publishMutex_;
    VideoSnapshot published_;
};

// Byte access by segment and offset for a burst of direct drawing during which nothing else touches the
// adapter (no register write, no other drawing): what the planes of planar memory are is looked up once
// for the burst instead of at every byte. Reads and writes are those of Video::peek and Video::poke; the
// writes count among the adapter's changes when the burst ends.
class VideoBytes {
public:
    VideoBytes(Video& video, uint16_t segment)
        : video_(video), segment_(segment), planar_(video.planarAccess_),
          base_(uint32_t(segment) * 16 - 0xA0000u), read_(video.readPlane_), write_(video.writePlane_),
          writeCount_(video.writePlaneCount_)
    {
    }
    ~VideoBytes() { video_.changes_ += writes_; }
    VideoBytes(const VideoBytes&) = delete;
    VideoBytes& operator=(const VideoBytes&) = delete;

    uint8_t peek(uint16_t offset) const
    {
        if (!planar_) return video_.peek(segment_, offset);
        const uint32_t o = base_ + offset;
        if (o >= Video::kPlaneSize) return 0xFF;
        return read_ ? read_[o] : 0;
    }
    void poke(uint16_t offset, uint8_t value)
    {
        if (!planar_) {
            video_.poke(segment_, offset, value);
            return;
        }
        const uint32_t o = base_ + offset;
        if (o >= Video::kPlaneSize) return;
        for (int i = 0; i < writeCount_; ++i) write_[size_t(i)][o] = value;
        ++writes_;
    }

private:
    Video& video_;
    uint16_t segment_;
    bool planar_;                    // the planes below stand for the memory
    uint32_t base_;                  // planar: offset 0 of the segment within a plane, wrapping below A000h
    const uint8_t* read_;            // planar: the plane read, or none
    std::array<uint8_t*, 4> write_;  // planar: the planes written
    int writeCount_;
    uint64_t writes_ = 0;            // planar writes made, for the adapter's changes
};

// The program's direct video access: byte access by segment and offset on the installed adapter (FFh and
// nothing written when there is none). Writes count as activity for the idle detection.
namespace detail {
// The adapter of the installed machine, kept by install() and installVideo() for the byte access below.
inline Video* installedVideo = nullptr;
} // namespace detail
inline uint8_t peek(uint16_t segment, uint16_t offset)
{
    const Video* v = detail::installedVideo;
    return v ? v->peek(segment, offset) : 0xFF;
}
inline void poke(uint16_t segment, uint16_t offset, uint8_t value)
{
    if (Video* v = detail::installedVideo) v->poke(segment, offset, value);
}

// Builds the host's chosen adapter, claims its ports on the machine's bus and installs it.
Video& installVideo(Machine& machine, Adapter adapter);

} // namespace pc
