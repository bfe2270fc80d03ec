// The headless host: feeds a script to the program on the virtual clock.
#pragma once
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
    // The printer's condition for a time (0: until changed), the shared cable's end; an error text or empty.
    std::function<std::string(const std::string& condition, uint64_t forUs)> printer;
    std::function<std::string(const std::string& end)> cable;
};

class HeadlessHost final : public pc::HostLink {
public:
    HeadlessHost(pc::Machine& machine, Script script, HeadlessActions actions);
    void pump() override;
    // Empty while all went well; otherwise what stopped the script (the run then ends with an error).
    const std::string& error() const { return error_; }
    bool finished() const { return pos_ >= script_.steps.size(); }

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
    int clickPhase_ = 0;
    bool closing_ = false;
    bool inPump_ = false;
    std::string error_;
};

} // namespace host
