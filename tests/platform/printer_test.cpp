// The printer on a parallel port: the status a program reads in each condition, the strobed byte, the
// BIOS printer service's wait for a busy printer and its time-out, and the swap cable of a one-port PC.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/ports.h"
#include "platform/printer.h"

namespace {

struct PrinterOnPort {
    PrinterOnPort()
    {
        port.plug(&printer);
        bus.attach(0x3BC, 0x3BE, &port);
        printer.setSink([this](const uint8_t* b, size_t n) {
            paper.append(reinterpret_cast<const char*>(b), n);
            return sinkWorks;
        });
    }
    pc::VirtualClock clock;
    pc::PortBus bus{clock};
    pc::ParallelPort port{0x3BC};
    pc::Printer printer{clock};
    std::string paper;
    bool sinkWorks = true;
};

TEST(Printer, StatusRegisterShowsReadyOnlyWhenSelectedWithPaperAndNotBusy)
{
    // Status register bits: 7 not busy, 6 acknowledge, 5 paper out, 4 selected, 3 no error.
    struct Case {
        pc::PrinterCondition condition;
        uint8_t status;
    } cases[] = {{pc::PrinterCondition::ready, 0xDF},
                 {pc::PrinterCondition::offLine, 0x47},
                 {pc::PrinterCondition::busy, 0x5F},
                 {pc::PrinterCondition::paperOut, 0x77}};
    PrinterOnPort p;
    for (const Case& c : cases) {
        p.printer.setCondition(c.condition);
        const uint8_t status = p.bus.in(0x3BD);
        EXPECT_EQ(status, c.status) << int(c.condition);
        EXPECT_EQ((status & 0xB0) == 0x90, c.condition == pc::PrinterCondition::ready) << int(c.condition);
    }
}

TEST(Printer, StrobeLatchesTheDataLinesOnlyWhenReady)
{
    PrinterOnPort p;
    const auto strobe = [&](uint8_t value) {
        p.bus.out(0x3BC, value);
        p.bus.out(0x3BE, 0x0D); // strobe pin low
        p.bus.out(0x3BE, 0x0C);
    };
    strobe('K');
    p.printer.setCondition(pc::PrinterCondition::busy);
    strobe('X');
    p.printer.setCondition(pc::PrinterCondition::ready);
    strobe('V');
    EXPECT_EQ(p.paper, "KV");
    EXPECT_EQ(p.printer.bytesPrinted(), 2u);
}

TEST(Printer, ServiceWaitsForABusyPrinterUpToTheTimeOutAndFailsWithTheSink)
{
    PrinterOnPort p;
    const uint8_t text[] = {'a', 'b'};
    // Out of paper for good: the service gives up after the BIOS's time-out, having printed nothing.
    p.printer.setCondition(pc::PrinterCondition::paperOut);
    uint64_t start = p.clock.nowUs();
    EXPECT_FALSE(p.printer.print(text, 2));
    EXPECT_GE(p.clock.nowUs() - start, pc::Printer::kBusyTimeOutUs);
    // Busy for a moment (a condition for a time ends by itself on the machine's clock): the bytes wait and
    // are printed.
    p.printer.setCondition(pc::PrinterCondition::busy, 50000);
    start = p.clock.nowUs();
    EXPECT_TRUE(p.printer.print(text, 2));
    EXPECT_GE(p.clock.nowUs() - start, 50000u);
    EXPECT_LT(p.clock.nowUs() - start, 52000u) << "printed as soon as the printer is ready";
    // Busy for longer than the time-out: a write fault.
    p.printer.setCondition(pc::PrinterCondition::busy, pc::Printer::kBusyTimeOutUs + 100000);
    EXPECT_FALSE(p.printer.print(text, 2));
    EXPECT_FALSE(p.printer.waiting());
    p.clock.idle(200000);
    EXPECT_EQ(p.printer.condition(), pc::PrinterCondition::ready);
    EXPECT_TRUE(p.printer.print(text, 2));
    p.sinkWorks = false;
    EXPECT_FALSE(p.printer.print(text, 2));
    EXPECT_EQ(p.paper, "ababab");
    EXPECT_EQ(p.printer.bytesPrinted(), 4u);
}

TEST(Printer, WithoutASinkItIsOffLine)
{
    pc::VirtualClock clock;
    pc::Printer printer(clock);
    EXPECT_EQ(printer.condition(), pc::PrinterCondition::offLine);
}

TEST(SwapCable, ThePluggedEndSeesTheLinesAndAnswers)
{
    struct End : pc::ParallelPeripheral {
        uint8_t data = 0, status = 0;
        void dataLines(uint8_t v) override { data = v; }
        void controlLines(uint8_t) override {}
        uint8_t statusLines() override { return status; }
    } instrument, printer;
    instrument.status = 0x00;
    printer.status = 0x58;
    pc::SwapCable cable(&instrument, &printer);
    cable.dataLines(0x55);
    EXPECT_EQ(cable.statusLines(), 0x00);
    cable.plug(1);
    EXPECT_EQ(printer.data, 0x55) << "the new end sees the lines as they stand";
    cable.dataLines(0xAA);
    EXPECT_EQ(cable.statusLines(), 0x58);
    EXPECT_EQ(printer.data, 0xAA);
    EXPECT_EQ(instrument.data, 0x55) << "the unplugged end sees nothing";
    // A swap asked for from another thread takes effect at the next access.
    cable.requestSwap();
    EXPECT_EQ(cable.statusLines(), 0x00);
    EXPECT_EQ(instrument.data, 0xAA);
    EXPECT_EQ(cable.plugged(), 0);
}

} // namespace
