// A printer on a parallel port: the status lines a printer drives (busy, paper out, selected, acknowledge,
// error), the strobed data byte, and the bytes the DOS printer device sends through the BIOS printer
// service, passed on to the host's printer sink.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/ports.h"

namespace pc {

class Clock;

// What the printer's panel says.
enum class PrinterCondition : uint8_t {
    ready,    // selected, paper present, not busy
    offLine,  // the select key was pressed: not selected, busy, error
    busy,     // selected but busy (printing, buffer full)
    paperOut, // paper out, busy, error
};

// Status pin levels of each condition (1 = high): bit 3 error (low = error), bit 4 select, bit 5 paper
// out, bit 6 acknowledge (high while idle), bit 7 busy.
uint8_t printerStatusLevels(PrinterCondition condition);

class Printer final : public ParallelPeripheral {
public:
    explicit Printer(Clock& clock) : clock_(clock) {}
    // The host's destination of what is printed; without one the printer takes nothing (off line).
    void setSink(PrinterSink sink) { sink_ = std::move(sink); }
    // Sets the condition; with forUs > 0 the printer is ready again after that much machine time.
    void setCondition(PrinterCondition condition, uint64_t forUs = 0);
    PrinterCondition condition() const;

    // The BIOS printer service for a DOS printer device: before the bytes it waits while the printer is
    // busy (off line and out of paper are busy too), up to kBusyTimeOutUs of machine time in all, letting
    // the machine run meanwhile; the bytes are printed when the printer is ready and the sink takes them;
    // false (a write fault) on the time-out or when the sink fails.
    bool print(const uint8_t* bytes, size_t count);
    // True while print() waits for a busy printer.
    bool waiting() const { return waiting_; }
    // The BIOS's busy time-out: its count of 20 rounds of 65536 status reads, at the port access time of
    // this PC (1 us).
    static constexpr uint64_t kBusyTimeOutUs = 20ull * 65536;
    // Bytes printed so far, strobed or through the service.
    uint64_t bytesPrinted() const { return printed_; }

    void dataLines(uint8_t levels) override { data_ = levels; }
    // A falling edge of the strobe (pin 1) latches the data lines when the printer is ready.
    void controlLines(uint8_t levels) override;
    uint8_t statusLines() override { return printerStatusLevels(condition()); }

private:
    Clock& clock_;
    PrinterSink sink_;
    PrinterCondition condition_ = PrinterCondition::ready;
    uint64_t conditionEndsUs_ = 0; // 0: the condition lasts
    uint8_t data_ = 0;
    bool strobeHigh_ = true;
    uint64_t printed_ = 0;
    bool waiting_ = false; // print() waits for the busy line to drop
};

// The cable of a PC with one parallel port: it carries the instrument or the printer, as the user swapped
// it. An end without a device answers as an open connector.
class SwapCable final : public ParallelPeripheral {
public:
    SwapCable(ParallelPeripheral* first, ParallelPeripheral* second) : ends_{first, second} {}
    // 0 or 1: which end is plugged now; the new end sees the lines as they stand. Called on the program's
    // thread.
    void plug(int end);
    // Swaps the cable from another thread (a window's key): the swap takes effect at the port's next access.
    void requestSwap() { target_.fetch_xor(1); }
    // The end plugged now, after any swap requested.
    int plugged();

    void dataLines(uint8_t levels) override;
    void controlLines(uint8_t levels) override;
    uint8_t statusLines() override;

private:
    void follow();
    ParallelPeripheral* ends_[2];
    int plugged_ = 0;
    std::atomic<int> target_{0}; // the end the user wants plugged
    uint8_t data_ = 0;
    uint8_t control_ = controlLevels(0x0C);
};

} // namespace pc
