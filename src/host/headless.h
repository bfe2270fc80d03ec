// The headless host: feeds a script to the program on the virtual clock.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "host/script.h"
#include "platform/machine.h"

namespace host {

// What a script can do besides keys and time, supplied by whoever wires the machine.
struct HeadlessActions {
    std::function<void(int x, int y)> mouseMove;
    std::function<void(MouseButton, bool down)> mouseButton;
    std::function<std::string(const std::string& path)> screenshot; // returns an error text, empty on success
    std::function<void(const std::string& text)> mark;
    std::function<void()> resources; // reports the process's resident memory and open files
    // The printer's condition for a time (0: until changed), the shared cable's end; an error text or empty.
    std::function<std::string(const std::string& condition, uint64_t forUs)> printer;
    std::function<std::string(const std::string& end)> cable;
    // A run that measures until it has what it came for (kv520 capture): true ends the wait under way.
    // Asked with the virtual time now.
    std::function<bool(uint64_t nowUs)> enough;
};

class HeadlessHost final : public pc::HostLink {
public:
    HeadlessHost(pc::Machine& machine, Script script, HeadlessActions actions);
    void pump() override;
    // The time of the wait under way or of a queued key's patience; now while another step is due.
    uint64_t nextEventUs() const override;
    // Empty while all went well; otherwise what stopped the script (the run then ends with an error).
    const std::string& error() const { return error_; }
    bool finished() const { return pos_ >= script_.steps.size(); }
    // A random user (the monkey) presses on when the type-ahead buffer is full, as fingers do: the key is
    // lost (a PC beeps) instead of stopping the run.
    void dropKeysWhenFull(bool drop) { dropKeysWhenFull_ = drop; }
    // As of the last input service (any thread may ask): the line of the step under way (of the last
    // step once the script is done), the services seen so far and the virtual time of the last one.
    int lineUnderWay() const { return lineUnderWay_.load(std::memory_order_relaxed); }
    const std::atomic<uint64_t>& services() const { return services_; }
    uint64_t lastServiceUs() const { return lastServiceUs_.load(std::memory_order_relaxed); }

private:
    // Runs the current step as far as it can go now; true when it is complete.
    bool advance(const ScriptStep& step);
    // Queues the key, then completes when the program has read it, or when it plainly is not reading
    // keys now (the key is left queued); fails when the type-ahead buffer is full.
    bool pressKey(const ScriptStep& step, const KeyPress& key);
    void fail(const ScriptStep& step, const std::string& message);

    pc::Machine& machine_;
    Script script_;
    HeadlessActions actions_;
    size_t pos_ = 0;
    size_t typed_ = 0;          // characters of a Type step already delivered
    bool keyInFlight_ = false;  // a key is in the buffer and the program has not read it yet
    uint64_t keyQueuedUs_ = 0;
    uint64_t inputPollsAtQueue_ = 0;
    bool waiting_ = false;
    uint64_t waitUntilUs_ = 0;
    bool closing_ = false;
    bool inPump_ = false;
    bool dropKeysWhenFull_ = false;
    std::atomic<uint64_t> services_{0};
    std::atomic<uint64_t> lastServiceUs_{0};
    std::atomic<int> lineUnderWay_{0};
    std::string error_;
};

} // namespace host
