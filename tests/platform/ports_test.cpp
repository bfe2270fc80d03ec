// The port bus, its recorder and the parallel port's line inversions.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/ports.h"

namespace {

// Records the last data and control levels the port drives and supplies the status levels it
// reads; status starts at 0xFF.
struct LineProbe : pc::ParallelPeripheral {
    uint8_t data = 0, control = 0, status = 0xFF;
    void dataLines(uint8_t v) override { data = v; }
    void controlLines(uint8_t v) override { control = v; }
    uint8_t statusLines() override { return status; }
};

TEST(ParallelPort, ControlValuesOfTheLinkBecomeConnectorLevels)
{
    // idle, address strobe (select-in low), data strobe (auto-feed low), exit value
    struct Case { uint8_t reg, levels; } cases[] = {{0x04, 0x0F}, {0x0C, 0x07}, {0x06, 0x0D}, {0x0D, 0x06}};
    pc::VirtualClock clock;
    pc::PortBus bus(clock);
    pc::ParallelPort port(0x378);
    LineProbe probe;
    port.plug(&probe);
    bus.attach(0x378, 0x37A, &port);
    for (auto c : cases) {
        bus.out(0x37A, c.reg);
        EXPECT_EQ(probe.control, c.levels) << std::hex << int(c.reg);
    }
    // A data write reaches the peripheral unchanged, and reading the data address returns the
    // latched value.
    bus.out(0x378, 0xA5);
    EXPECT_EQ(probe.data, 0xA5);
    EXPECT_EQ(bus.in(0x378), 0xA5);
}

TEST(ParallelPort, StatusInvertsBusyOnly)
{
    pc::VirtualClock clock;
    pc::PortBus bus(clock);
    pc::ParallelPort port(0x278);
    bus.attach(0x278, 0x27A, &port);
    // With nothing plugged in the lines float high, and inverting busy turns 0xFF into 0x7F.
    EXPECT_EQ(bus.in(0x279), 0x7F) << "open lines float high";
    LineProbe probe;
    port.plug(&probe);
    probe.status = 0x00;
    // All status lines low read as 0x87: bit 7 is busy inverted, and bits 0 to 2 read high
    // whatever the peripheral drives.
    EXPECT_EQ(bus.in(0x279), 0x87);
    probe.status = 0x78; // nibble 1111 on bits 3..6
    EXPECT_EQ((bus.in(0x279) >> 3) & 0x0F, 0x0F);
}

TEST(PortBus, RecordsAccessesInOrderAndChargesTheClock)
{
    // Each access costs 1000 ns on this clock, so three accesses advance it by 3 µs.
    pc::VirtualClock clock(1000);
    pc::PortBus bus(clock);
    pc::PortRecorder rec(bus);
    bus.out(0x300, 1);
    EXPECT_EQ(bus.in(0x301), 0xFF) << "unclaimed addresses read FFh";
    bus.out(0x302, 2);
    ASSERT_EQ(rec.accesses().size(), 3u);
    EXPECT_EQ(rec.accesses()[1], (pc::PortAccess{2, false, 0x301, 0xFF}));
    EXPECT_EQ(rec.outs().size(), 2u);
    EXPECT_EQ(clock.nowUs(), 3u);
}

// Answers its own mark on every address and keeps what was written to it.
struct MarkDevice : pc::PortDevice {
    uint8_t mark;
    std::vector<std::pair<uint16_t, uint8_t>> written;
    explicit MarkDevice(uint8_t m) : mark(m) {}
    uint8_t in(uint16_t) override { return mark; }
    void out(uint16_t port, uint8_t value) override { written.emplace_back(port, value); }
};

// Attaching a range over addresses already claimed hides the earlier device there, and detaching
// brings it back: the table gives each address's value with narrow attached, then without narrow,
// then without wide as well.
TEST(PortBus, EachAddressReachesTheLatestDeviceClaimingItAndDetachingUncoversTheEarlierOne)
{
    pc::VirtualClock clock;
    pc::PortBus bus(clock);
    pc::ParallelPort port(0x378);
    LineProbe probe;
    probe.status = 0x00;
    port.plug(&probe);
    MarkDevice wide(0xA1), narrow(0xB2);
    bus.attach(0x378, 0x37A, &port);
    bus.out(0x378, 0x5A);
    bus.attach(0x379, 0x500, &wide); // across the end of the address table
    bus.attach(0x37A, 0x37A, &narrow);
    struct Case {
        uint16_t port;
        uint8_t before, afterNarrowGoes, afterWideGoes;
    } cases[] = {
        {0x377, 0xFF, 0xFF, 0xFF},
        {0x378, 0x5A, 0x5A, 0x5A}, // the parallel port's data latch
        {0x379, 0xA1, 0xA1, 0x87}, // then its status: busy inverted, bits 0..2 high
        {0x37A, 0xB2, 0xA1, 0xEC}, // then its control register as written at start
        {0x3FF, 0xA1, 0xA1, 0xFF},
        {0x400, 0xA1, 0xA1, 0xFF},
        {0x500, 0xA1, 0xA1, 0xFF},
        {0x501, 0xFF, 0xFF, 0xFF},
    };
    for (const Case& c : cases) EXPECT_EQ(bus.in(c.port), c.before) << std::hex << c.port;
    // 37Ah currently belongs to narrow, so only narrow records this write and the parallel port's
    // control lines keep the levels for 0x0C.
    bus.out(0x37A, 0x06);
    // 450h lies only in wide's range, which reaches beyond 3FFh up to 500h.
    bus.out(0x450, 0x11);
    EXPECT_EQ(narrow.written, (std::vector<std::pair<uint16_t, uint8_t>>{{0x37A, 0x06}}));
    EXPECT_EQ(wide.written, (std::vector<std::pair<uint16_t, uint8_t>>{{0x450, 0x11}}));
    EXPECT_EQ(probe.control, pc::controlLevels(0x0C)) << "the covered port saw no control write";
    bus.detach(&narrow);
    for (const Case& c : cases) EXPECT_EQ(bus.in(c.port), c.afterNarrowGoes) << std::hex << c.port;
    bus.detach(&wide);
    for (const Case& c : cases) EXPECT_EQ(bus.in(c.port), c.afterWideGoes) << std::hex << c.port;
}

// Only accesses made while an observer is set are passed to it, but accessCount and the clock
// count all four accesses, so the clock moves by 4 × 600 ns.
TEST(PortBus, ObserverSeesAccessesOnlyWhileSetAndEveryAccessIsCharged)
{
    pc::VirtualClock clock(600);
    pc::PortBus bus(clock);
    std::vector<pc::PortAccess> seen;
    bus.out(0x80, 1);
    bus.setObserver([&seen](const pc::PortAccess& a) { seen.push_back(a); });
    bus.out(0x80, 2);
    bus.in(0x81);
    bus.setObserver({});
    bus.out(0x80, 3);
    EXPECT_EQ(seen, (std::vector<pc::PortAccess>{{1, true, 0x80, 2}, {1, false, 0x81, 0xFF}}));
    EXPECT_EQ(bus.accessCount(), 4u);
    EXPECT_EQ(clock.nowNs(), 4u * 600);
}

} // namespace
