// The monkey: a seeded random user of the headless host (keys with modifiers, typed text, mouse moves,
// clicks and drags anywhere on the screen, waits), and the watch that tells a hung program from a busy one.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/script.h"

namespace host {

// --monkey SEED:EVENTS; a run holds at most kMaxMonkeyEvents (more seeds make longer campaigns).
inline constexpr uint64_t kMaxMonkeyEvents = 1'000'000;
struct MonkeyRun {
    uint64_t seed = 0;
    uint64_t events = 0;
};
std::optional<MonkeyRun> parseMonkeyRun(const std::string& text);

// The script of `events` random input events for a screen of width x height pixels; the same seed gives
// the same script. Each step's line is the number (from 1) of the event it belongs to, so that a message
// about a step names the event; an event may take several steps (a drag: down, moves, up).
Script monkeyScript(uint64_t seed, uint64_t events, int width, int height);

// A program that has not looked at its input (no keyboard or mouse service, no wait) for this much
// processor time while events are left has hung: a busy program still polls between its steps. Processor
// time, not wall time, so that a program starved on a loaded machine is not taken for a hung one.
inline constexpr std::chrono::seconds kMonkeyHangTime{60};

// The processor time the process has used so far.
std::chrono::nanoseconds processCpuTime();

// Watches the count of input services the headless host has seen, on a thread of its own. When it stops
// moving for hangTime of clock() while busy() says events are still to come, onHang runs on the watch
// thread; it must end the process, since the program's thread is stuck.
class MonkeyWatch {
public:
    MonkeyWatch(const std::atomic<uint64_t>& services, std::function<bool()> busy, std::function<void()> onHang,
                std::chrono::milliseconds hangTime = kMonkeyHangTime,
                std::function<std::chrono::nanoseconds()> clock = processCpuTime);
    ~MonkeyWatch();
    MonkeyWatch(const MonkeyWatch&) = delete;
    MonkeyWatch& operator=(const MonkeyWatch&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace host
