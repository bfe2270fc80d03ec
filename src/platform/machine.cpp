// The installed machine and the service calls that reach it.
#include "platform/machine.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/poll_skip.h"
#include "platform/video.h"

namespace pc {

namespace {
// Empty polls without port traffic or drawing after which the keyboard service starts idling.
constexpr uint32_t kPollsBeforeIdle = 8;
// Caps each idle wait at 10 ms, so the host is pumped and service runs between slices.
constexpr uint64_t kIdleSliceUs = 10000;
// What one keyboard status call costs on the virtual clock (a DOS call took tens of microseconds).
constexpr uint64_t kPollCostUs = 20;
} // namespace

// virtualClock is non-null only when the clock is a VirtualClock, and only then is a PollSkip
// created and made the bus's poll watcher. The timer takes ports 40h–43h and 61h.
Machine::Machine(Clock& clk) : clock(clk), virtualClock(dynamic_cast<VirtualClock*>(&clk)), bus(clk), timer(clk, speaker)
{
    bus.attach(0x40, 0x43, &timer);
    bus.attach(0x61, 0x61, &timer);
    if (virtualClock) {
        pollSkip = std::make_unique<PollSkip>(*this);
        bus.setPollWatcher(pollSkip.get());
    }
}

// Uninstalls itself when installed, so the globals do not go on pointing at a destroyed machine.
Machine::~Machine()
{
    if (detail::installedMachine == this) install(nullptr);
}

ParallelPort& Machine::addParallelPort(uint16_t base)
{
    parallelPorts.push_back(std::make_unique<ParallelPort>(base));
    bus.attach(base, uint16_t(base + 2), parallelPorts.back().get());
    return *parallelPorts.back();
}

// The sum of noted activity, bus accesses and video changes. dosCharReady compares it between
// polls to tell a program that is working from one that is only waiting for a key.
uint64_t Machine::workDone() const { return activity + bus.accessCount() + (video ? video->changes() : 0); }

ParallelPort* Machine::parallelPort(uint16_t base)
{
    for (auto& p : parallelPorts)
        if (p->base() == base) return p.get();
    return nullptr;
}

// The video pointer is taken at install time, together with the machine.
void install(Machine* m)
{
    detail::installedMachine = m;
    detail::installedVideo = m ? m->video.get() : nullptr;
}

void detail::noMachine() { throw std::logic_error("no virtual PC installed"); }

Machine& machine() { return detail::checkedMachine(); }

bool installed() { return detail::installedMachine != nullptr; }

// Timer ticks fire only while interrupts are enabled. A close request calls halt(0) unless the
// program is already ending, and halt throws out of the caller.
void detail::serviceOn(Machine& m)
{
    if (m.interruptsOff == 0 && detail::tickDue(m)) {
        ++m.interrupts;
        m.timer.fireDueTicks(m.vectors);
    }
    if (m.closeRequested.load(std::memory_order_relaxed) && !m.ending) halt(0);
}

void service() { detail::serviceOn(machine()); }

namespace {

// The parallel port at base when the sequence may be made in steps there; else nullptr.
ParallelPort* sequencePort(const Machine& m, uint16_t base)
{
    // Stepped runs need timeSteps and a stepped port whose base is exactly base; otherwise the
    // caller falls back to single calls.
    if (!m.timeSteps) return nullptr;
    ParallelPort* port = m.bus.steppedPort(base);
    return port && port->base() == base ? port : nullptr;
}

// The single calls, from where the sequence stands.
void makeOneByOne(Machine& m, PortSequence& q)
{
    // Resumes from q.round, q.step and q.made, so a sequence partly run by the bus continues
    // without repeating any access. Each step is made times times, with a service check before
    // each access. An input step stores only the last value it read, or 0xFF when times is 0.
    for (; q.round < q.rounds; ++q.round, q.step = 0) {
        for (; q.step < q.steps.size(); ++q.step) {
            const PortStep& s = q.steps[q.step];
            const uint16_t port = uint16_t(q.base + uint16_t(s.reg));
            // Checked before the step's first access, so running out of room for reads throws
            // before that step touches the bus.
            if (s.isIn && q.read == q.reads.size()) throw std::length_error("port sequence: no room for the values read");
            uint8_t value = 0xFF;
            for (; q.made < q.times; ++q.made) {
                if (detail::serviceWanted(m)) detail::serviceOn(m);
                if (s.isIn) value = m.bus.in(port);
                else m.bus.out(port, s.value);
            }
            q.made = 0;
            if (s.isIn) q.reads[q.read++] = value;
        }
    }
}

} // namespace

void portSequence(uint16_t base, std::span<const PortStep> steps, uint32_t times, uint32_t rounds,
                  std::span<uint8_t> reads)
{
    Machine& m = detail::checkedMachine();
    PortSequence q{base, steps, times, rounds, reads};
    while (!q.done()) {
        // An interrupt handler may change the bus: the port is asked for again after every service call.
        if (detail::serviceWanted(m)) detail::serviceOn(m);
        ParallelPort* parallel = sequencePort(m, base);
        if (!parallel) return makeOneByOne(m, q);
        // Ticks wait while interrupts are off; a close request is honoured at the next service call.
        const uint64_t deadline = m.interruptsOff != 0 ? std::numeric_limits<uint64_t>::max() : m.timer.dueAtNs();
        m.bus.runSequence(*parallel, q, deadline);
    }
}

InterruptHandler getVector(uint8_t number) { return machine().vectors[number]; }

void setVector(uint8_t number, InterruptHandler handler) { machine().vectors[number] = handler; }

// Counted even when no handler is set for the vector.
void raiseInterrupt(uint8_t number)
{
    ++machine().interrupts;
    if (InterruptHandler h = machine().vectors[number]) h();
}

InterruptsOff::InterruptsOff() { ++machine().interruptsOff; }

// Guards nest through the counter. Ticks that fell due while interrupts were off fire when the
// outermost guard ends.
InterruptsOff::~InterruptsOff()
{
    Machine& m = machine();
    if (--m.interruptsOff == 0 && detail::tickDue(m)) {
        ++m.interrupts;
        m.timer.fireDueTicks(m.vectors);
    }
}

// Idles at most until the next tick, capped at one slice; when a tick is already due there is no
// idling, only the service call.
void waitForTick()
{
    Machine& m = machine();
    if (m.host) m.host->pump();
    uint64_t us = m.timer.usToNextTick();
    if (us > 0) m.clock.idle(std::min<uint64_t>(us, kIdleSliceUs));
    service();
}

// The deadline is fixed at entry, and each idle slice is followed by service. For example,
// delayMs(25) idles 10, 10, then 5 ms.
void delayMs(uint32_t ms)
{
    Machine& m = machine();
    const uint64_t until = m.clock.nowUs() + uint64_t(ms) * 1000;
    service();
    while (m.clock.nowUs() < until) {
        if (m.host) m.host->pump();
        m.clock.idle(std::min<uint64_t>(until - m.clock.nowUs(), kIdleSliceUs));
        service();
    }
}

void noteActivity()
{
    if (detail::installedMachine) ++detail::installedMachine->activity;
}

bool dosCharReady()
{
    Machine& m = machine();
    // Each poll charges 20 µs of clock time. A waiting key, or any work since the previous poll,
    // resets the idle count. From the eighth consecutive empty poll with no work, each further one
    // idles until the next tick, for at least 1 µs and at most 10 ms.
    ++m.inputPolls;
    m.clock.chargeUs(kPollCostUs);
    service();
    if (m.host) m.host->pump();
    service();
    if (m.keyboard.dosCharReady()) {
        m.idlePolls = 0;
        return true;
    }
    uint64_t activity = m.workDone();
    if (activity != m.lastPollActivity) {
        m.lastPollActivity = activity;
        m.idlePolls = 0;
        return false;
    }
    if (++m.idlePolls >= kPollsBeforeIdle) {
        uint64_t us = std::max<uint64_t>(1, std::min(m.timer.usToNextTick(), kIdleSliceUs));
        m.clock.idle(us);
        service();
    }
    return false;
}

uint8_t dosReadChar()
{
    Machine& m = machine();
    ++m.inputPolls;
    // Blocks until a key is waiting, pumping the host and servicing ticks between idle slices; an
    // extended key's second byte counts as waiting.
    while (!m.keyboard.dosCharReady()) {
        if (m.host) m.host->pump();
        service();
        if (m.keyboard.dosCharReady()) break;
        m.clock.idle(std::max<uint64_t>(1, std::min(m.timer.usToNextTick(), kIdleSliceUs)));
        service();
    }
    return m.keyboard.dosReadChar();
}

uint8_t biosShiftFlags()
{
    service();
    return machine().keyboard.shiftFlags();
}

bool biosKeyBufferEmpty()
{
    Machine& m = machine();
    ++m.inputPolls;
    service();
    if (m.host) m.host->pump();
    return m.keyboard.biosBufferEmpty();
}

KeyStroke biosReadKey()
{
    service();
    return machine().keyboard.biosReadKey();
}

bool biosPeekKey(KeyStroke& key)
{
    service();
    return machine().keyboard.biosPeekKey(key);
}

ExitProc getExitProc() { return machine().exitProc; }

void setExitProc(ExitProc proc) { machine().exitProc = proc; }

void halt(int exitCode)
{
    Machine& m = machine();
    m.exitCode = exitCode;
    // Exit procedures run only on the first halt. Each one is cleared before it is called, so a
    // procedure that sets a new exitProc chains it. A nested halt only updates the exit code and
    // throws.
    if (!m.ending) {
        m.ending = true;
        while (ExitProc p = m.exitProc) {
            m.exitProc = nullptr;
            p();
        }
    }
    throw ProgramEnded{m.exitCode};
}

void requestClose()
{
    Machine& m = machine();
    // Only sets the flag and wakes the clock; the program ends at its next service call.
    m.closeRequested = true;
    m.clock.wake();
}

} // namespace pc
