// The virtual PC as one record, and the service calls the program makes on it.
//
// The host builds a Machine, installs it and then calls the program's entry. Everything the program
// asks of DOS, the BIOS, the interrupt controller or the ports goes through the free functions below,
// which act on the installed machine. Before each service the machine delivers interrupts that have
// fallen due (timer ticks) and lets the host deliver input, so a single-threaded program sees time
// pass and keys arrive exactly where a DOS program would.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/ports.h"
#include "platform/speaker.h"
#include "platform/textscreen.h"
#include "platform/timer.h"

namespace pc {

class Dos;
class Video;
class Mouse;
class PollSkip;

// The host's side of the machine. Called by the program's thread only.
class HostLink {
public:
    virtual ~HostLink() = default;
    // Called at every keyboard or mouse service: deliver input that is due, take a frame if one is
    // wanted, and call requestClose() when the user closes the program.
    virtual void pump() = 0;
    // The virtual time (microseconds) before which the host has nothing to deliver and no reason to look at
    // the machine: the next scripted step, or how far the window lets virtual time run ahead of the wall
    // clock. A machine that skips time nobody observes stops there. Called by the program's thread.
    virtual uint64_t nextEventUs() const { return 0; }
};

// Thrown by halt() after the exit procedures have run; caught by the host's main.
struct ProgramEnded {
    int exitCode;
};

using ExitProc = void (*)();

struct Machine {
    explicit Machine(Clock& clock);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Adds a standard parallel port at base and attaches it to the bus.
    ParallelPort& addParallelPort(uint16_t base);
    ParallelPort* parallelPort(uint16_t base);
    // Everything the program has done that is not polling: port accesses, drawing, video memory writes.
    // The idle detection of the keyboard service compares it between polls.
    uint64_t workDone() const;

    Clock& clock;
    VirtualClock* const virtualClock; // clock when it is the virtual one: service calls read it inline
    Speaker speaker;
    PortBus bus;
    Timer timer;
    Keyboard keyboard;
    TextScreen text;
    std::vector<std::unique_ptr<ParallelPort>> parallelPorts;
    std::shared_ptr<Dos> dos;     // DOS file, directory, date and device services
    std::shared_ptr<Video> video; // adapter, video memory and the graphics library's state
    std::shared_ptr<Mouse> mouse; // the mouse driver; empty when none is installed
    HostLink* host = nullptr;

    std::array<InterruptHandler, 256> vectors{};
    ExitProc exitProc = nullptr;
    int exitCode = 0;
    int interruptsOff = 0;      // nesting depth of InterruptsOff
    std::atomic<bool> closeRequested{false}; // the host wants the program to end (any thread)
    std::atomic<bool> ending{false}; // the exit procedures are running or have run (read by host threads)
    uint64_t activity = 0;       // bumped by drawing; with port traffic it tells polling from working
    uint64_t lastPollActivity = 0;
    uint32_t idlePolls = 0;
    // Keyboard and mouse service calls so far: a host tells a program that watches its input (but
    // perhaps not the keyboard) from one that is busy elsewhere.
    uint64_t inputPolls = 0;
    uint32_t accessesSinceClockRead = 0; // port accesses that did not look at a real clock (see serviceWanted)
    uint64_t dosCalls = 0;                // DOS service calls so far: a poll that calls DOS is not skipped
    uint64_t interrupts = 0;              // interrupt handlers called so far (ticks, print screen)
    // On a virtual clock, time nobody can observe is charged in steps: a run of identical accesses reaches a
    // peripheral that takes runs once, and polls that cannot be told apart are skipped (PollSkip). Off, every
    // access is simulated one at a time; what the program reads, and when, is the same either way.
    bool timeSteps = true;
    std::unique_ptr<PollSkip> pollSkip; // on a virtual clock: watches status reads for skippable polls
};

namespace detail {
// The installed machine, kept by install().
inline Machine* installedMachine = nullptr;
[[noreturn, gnu::noinline]] void noMachine();
inline Machine& checkedMachine()
{
    if (!installedMachine) [[unlikely]] noMachine();
    return *installedMachine;
}
// A tick has fallen due on the machine's clock; on the virtual clock without a call.
inline bool tickDue(const Machine& m)
{
    return m.virtualClock ? m.timer.tickDueAtNs(m.virtualClock->nowNs()) : m.timer.tickDue(m.clock.nowUs());
}
// service() on the machine in hand.
void serviceOn(Machine& m);
// On a real clock a port access looks at the time only this often: reading the clock costs several times
// what the access does, and a tick is an asynchronous interrupt anyway, late by a few accesses at most.
inline constexpr uint32_t kAccessesPerClockRead = 16;
// Whether a port access's service call has anything to do: a tick due with interrupts on, or a close to
// honour. On the virtual clock the tick check is exact at every access.
inline bool serviceWanted(Machine& m)
{
    if (m.closeRequested.load(std::memory_order_relaxed) && !m.ending) return true;
    if (m.interruptsOff != 0) return false;
    if (m.virtualClock) return m.timer.tickDueAtNs(m.virtualClock->nowNs());
    if (++m.accessesSinceClockRead < kAccessesPerClockRead) return false;
    m.accessesSinceClockRead = 0;
    return m.timer.tickDue(m.clock.nowUs());
}
} // namespace detail

// Port I/O: each makes the service call first, then the access. The program's link to the instrument
// makes millions of these a second, so the case of no tick due and no close requested is inline.
inline uint8_t portIn(uint16_t port)
{
    Machine& m = detail::checkedMachine();
    if (detail::serviceWanted(m)) [[unlikely]] detail::serviceOn(m);
    return m.bus.in(port);
}
inline void portOut(uint16_t port, uint8_t value)
{
    Machine& m = detail::checkedMachine();
    if (detail::serviceWanted(m)) [[unlikely]] detail::serviceOn(m);
    m.bus.out(port, value);
}

// Makes the steps at the standard parallel port at base in order, each `times` times in a row (as the
// program's link does for a slow cable), and the whole list `rounds` times. reads gets the value of each read
// step (the last of its run), in order; a read step that finds it full throws std::length_error before it is
// made. The effect, the times and the service calls are those of the single calls: where a device must see
// each access (a real port, the port trace) each one is made. On a virtual clock, where the peripheral takes
// runs, a run reaches it once while the clock advances by all of it, timer ticks still fall between exactly
// the accesses they would fall between one by one, and the per-call work is done once.
void portSequence(uint16_t base, std::span<const PortStep> steps, uint32_t times, uint32_t rounds,
                  std::span<uint8_t> reads);

// Makes machine the one the service calls act on (nullptr to remove it).
void install(Machine* machine);
Machine& machine();
bool installed();

// Delivers due timer ticks (unless interrupts are off) and, when the program is not ending, honours a
// close request by halting. Every service below calls it first.
void service();

// Interrupt vectors and software interrupts. raiseInterrupt calls the installed handler, if any.
InterruptHandler getVector(uint8_t number);
void setVector(uint8_t number, InterruptHandler handler);
void raiseInterrupt(uint8_t number);

// While one exists, timer ticks are held back and delivered when the last one goes.
class InterruptsOff {
public:
    InterruptsOff();
    ~InterruptsOff();
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;
};

// For busy waits on the tick counters: lets time pass until the next tick is due.
void waitForTick();

// The run-time library's Delay: lets ms milliseconds of machine time pass, delivering timer ticks and
// letting the host pump meanwhile.
void delayMs(uint32_t ms);

// Drawing that does not go through the port bus reports itself here, so that the idle detection of
// the keyboard service does not mistake a drawing program for a polling one.
void noteActivity();

// Keyboard services. dosCharReady idles briefly when polls keep finding nothing and nothing else
// happens; dosReadChar waits for a key.
bool dosCharReady();
uint8_t dosReadChar();
uint8_t biosShiftFlags();
bool biosKeyBufferEmpty();
KeyStroke biosReadKey();
// The key biosReadKey would return, left in the buffer; false when none is waiting.
bool biosPeekKey(KeyStroke& key);

// The run-time library's exit-procedure chain and program termination.
ExitProc getExitProc();
void setExitProc(ExitProc proc);
// Runs the exit-procedure chain (each procedure restores its predecessor, which then runs too) and
// ends the program with exitCode. Never returns.
[[noreturn]] void halt(int exitCode);
// The host asks the program to end; the next service call halts with code 0.
void requestClose();

} // namespace pc
