// The printer peripheral and the swap cable of a one-port PC.
#include "platform/printer.h"

#include "platform/clock.h"
#include "platform/machine.h"

namespace pc {

uint8_t printerStatusLevels(PrinterCondition condition)
{
    constexpr uint8_t kNoError = 0x08, kSelect = 0x10, kPaperOut = 0x20, kAckIdle = 0x40, kBusy = 0x80;
    switch (condition) {
    // Ready gives levels 58h, which statusRegister turns into DFh: busy inverted to 1, bits 0..2
    // set.
    case PrinterCondition::ready: return kNoError | kSelect | kAckIdle;
    case PrinterCondition::offLine: return kAckIdle | kBusy;
    case PrinterCondition::busy: return kNoError | kSelect | kAckIdle | kBusy;
    case PrinterCondition::paperOut: return kSelect | kPaperOut | kAckIdle | kBusy;
    }
    // Reached only for a value outside the enum; it answers like off line.
    return kAckIdle | kBusy;
}

void Printer::setCondition(PrinterCondition condition, uint64_t forUs)
{
    condition_ = condition;
    // 0 marks a lasting condition: at nowUs 5000 with forUs 2000 the printer turns ready from 7000
    // on.
    conditionEndsUs_ = forUs > 0 ? clock_.nowUs() + forUs : 0;
}

PrinterCondition Printer::condition() const
{
    // Expiry is judged at each call and condition_ is left unchanged; an expired timed condition
    // reports ready before the sink is checked.
    if (conditionEndsUs_ != 0 && clock_.nowUs() >= conditionEndsUs_) return PrinterCondition::ready;
    if (!sink_) return PrinterCondition::offLine;
    return condition_;
}

bool Printer::print(const uint8_t* bytes, size_t count)
{
    if (condition() != PrinterCondition::ready) {
        // Waits as the BIOS does, with the machine running (ticks, the host's input, a scripted printer that
        // becomes ready again); a machine-less printer lets its clock pass.
        struct Waiting {
            bool& flag;
            ~Waiting() { flag = false; } // a request to end the program leaves the wait by an exception
        };
        waiting_ = true;
        const Waiting waiting{waiting_};
        // One deadline for the whole wait: 20 × 65536 = 1,310,720 us of machine time.
        const uint64_t until = clock_.nowUs() + kBusyTimeOutUs;
        while (condition() != PrinterCondition::ready && clock_.nowUs() < until) {
            // With a machine installed the wait runs it for 1 ms; otherwise the clock idles 1000
            // per round.
            if (installed()) delayMs(1);
            else clock_.idle(1000);
        }
        if (condition() != PrinterCondition::ready) return false;
    }
    // A zero count skips the sink; a sink refusing the bytes counts as a write fault and nothing
    // is added to printed_.
    if (count > 0 && !sink_(bytes, count)) return false;
    printed_ += count;
    return true;
}

void Printer::controlLines(uint8_t levels)
{
    const bool strobeHigh = (levels & 0x01) != 0;
    // Only a high-to-low strobe prints, once per edge; further writes with the strobe low print
    // nothing, and a failed print is not reported here.
    if (strobeHigh_ && !strobeHigh) print(&data_, 1);
    strobeHigh_ = strobeHigh;
}

void SwapCable::plug(int end)
{
    // Any int maps to end 0 or 1.
    target_ = end & 1;
    follow();
}

void SwapCable::follow()
{
    // target_ is read once, so a swap requested during this call takes effect at the next.
    const int end = target_;
    if (end == plugged_) return;
    plugged_ = end;
    if (ParallelPeripheral* p = ends_[plugged_]) {
        // The newly plugged end gets the stored data and control levels, so it sees the lines as
        // they stand.
        p->dataLines(data_);
        p->controlLines(control_);
    }
}

int SwapCable::plugged()
{
    // Following first makes a requested swap show in the answer.
    follow();
    return plugged_;
}

void SwapCable::dataLines(uint8_t levels)
{
    follow();
    data_ = levels;
    if (ParallelPeripheral* p = ends_[plugged_]) p->dataLines(levels);
}

void SwapCable::controlLines(uint8_t levels)
{
    follow();
    control_ = levels;
    if (ParallelPeripheral* p = ends_[plugged_]) p->controlLines(levels);
}

uint8_t SwapCable::statusLines()
{
    follow();
    ParallelPeripheral* p = ends_[plugged_];
    // An empty end reads all high, as an open connector.
    return p ? p->statusLines() : 0xFF;
}

} // namespace pc
