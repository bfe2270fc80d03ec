// The port bus, its recorder and the parallel port's line inversions.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/ports.h"

namespace {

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
    EXPECT_EQ(bus.in(0x279), 0x7F) << "open lines float high";
    LineProbe probe;
    port.plug(&probe);
    probe.status = 0x00;
    EXPECT_EQ(bus.in(0x279), 0x87);
    probe.status = 0x78; // nibble 1111 on bits 3..6
    EXPECT_EQ((bus.in(0x279) >> 3) & 0x0F, 0x0F);
}

TEST(PortBus, RecordsAccessesInOrderAndChargesTheClock)
{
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

} // namespace
