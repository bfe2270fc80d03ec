// Script execution on the virtual clock: each step completes before the next begins, a key when the
// program has read it and polls again.
#include "host/headless.h"

#include <algorithm>

#include "platform/clock.h"

namespace host {

namespace {

// A program that keeps polling its input but leaves the key unread this long is not reading keys now
// (a drag loop that watches only the mouse buttons): the key stays in the type-ahead buffer, as it would
// under a user's fingers, and the script goes on.
constexpr uint64_t kUnreadKeyPatienceUs = 1'000'000;
// A program that looks at no input at all this long is not going to read the key either.
constexpr uint64_t kBusyProgramPatienceUs = 60'000'000;

} // namespace

HeadlessHost::HeadlessHost(pc::Machine& machine, Script script, HeadlessActions actions)
    : machine_(machine), script_(std::move(script)), actions_(std::move(actions))
{
}

void HeadlessHost::fail(const ScriptStep& step, const std::string& message)
{
    if (error_.empty()) error_ = "line " + std::to_string(step.line) + ": " + message;
    pos_ = script_.steps.size();
}

void HeadlessHost::pump()
{
    services_.fetch_add(1, std::memory_order_relaxed);
    lastServiceUs_.store(machine_.clock.nowUs(), std::memory_order_relaxed);
    if (inPump_ || closing_) return;
    inPump_ = true;
    while (pos_ < script_.steps.size() && advance(script_.steps[pos_])) ++pos_;
    if (pos_ >= script_.steps.size() && !closing_) {
        // The end of the script, an explicit quit or a failed step: leave through the exit procedure.
        closing_ = true;
        pc::requestClose();
    }
    const size_t shown = std::min(pos_, script_.steps.size() - (script_.steps.empty() ? 0 : 1));
    lineUnderWay_.store(script_.steps.empty() ? 0 : script_.steps[shown].line, std::memory_order_relaxed);
    inPump_ = false;
}

uint64_t HeadlessHost::nextEventUs() const
{
    if (closing_ || pos_ >= script_.steps.size()) return 0;
    if (keyInFlight_) return keyQueuedUs_ + kUnreadKeyPatienceUs;
    if (waiting_) return waitUntilUs_;
    return 0;
}

bool HeadlessHost::pressKey(const ScriptStep& step, const KeyPress& key)
{
    const uint64_t now = machine_.clock.nowUs();
    if (!keyInFlight_) {
        if (key.printScreen) {
            pc::raiseInterrupt(0x05);
            return true;
        }
        machine_.keyboard.setShiftFlags(key.shiftFlags);
        if (!machine_.keyboard.push(key.stroke)) {
            machine_.keyboard.setShiftFlags(pc::kNumLock);
            if (dropKeysWhenFull_) return true;
            fail(step, "the program is not reading keys: its type-ahead buffer is full");
            return false;
        }
        keyInFlight_ = true;
        keyQueuedUs_ = now;
        inputPollsAtQueue_ = machine_.inputPolls;
        return false;
    }
    const bool read = machine_.keyboard.pending() == 0;
    const bool pollingElsewhere = machine_.inputPolls != inputPollsAtQueue_ && now - keyQueuedUs_ >= kUnreadKeyPatienceUs;
    const bool busy = now - keyQueuedUs_ >= kBusyProgramPatienceUs;
    if (!read && !pollingElsewhere && !busy) return false;
    machine_.keyboard.setShiftFlags(pc::kNumLock);
    keyInFlight_ = false;
    return true;
}

bool HeadlessHost::advance(const ScriptStep& step)
{
    using Kind = ScriptStep::Kind;
    switch (step.kind) {
    case Kind::Key: return pressKey(step, step.key);
    case Kind::Type:
        while (typed_ < step.text.size()) {
            if (!pressKey(step, *keyFromCharacter(step.text[typed_]))) return false;
            ++typed_;
        }
        typed_ = 0;
        return true;
    case Kind::Wait:
        if (!waiting_) {
            waiting_ = true;
            waitUntilUs_ = machine_.clock.nowUs() + step.waitUs;
        }
        if (machine_.clock.nowUs() < waitUntilUs_ && !(actions_.enough && actions_.enough(machine_.clock.nowUs()))) return false;
        waiting_ = false;
        return true;
    case Kind::Quit:
        pos_ = script_.steps.size() - 1;
        return true;
    case Kind::MouseMove:
    case Kind::MouseDown:
    case Kind::MouseUp:
    case Kind::MouseClick:
        if (!actions_.mouseMove || !actions_.mouseButton) {
            fail(step, "this machine has no mouse");
            return false;
        }
        if (step.kind == Kind::MouseMove) actions_.mouseMove(step.x, step.y);
        else if (step.kind == Kind::MouseDown) actions_.mouseButton(step.button, true);
        else if (step.kind == Kind::MouseUp) actions_.mouseButton(step.button, false);
        else {
            if (step.hasPosition) actions_.mouseMove(step.x, step.y);
            actions_.mouseButton(step.button, true);
            actions_.mouseButton(step.button, false);
        }
        return true;
    case Kind::Screenshot: {
        if (!actions_.screenshot) {
            fail(step, "screenshots are not available");
            return false;
        }
        std::string err = actions_.screenshot(step.text);
        if (!err.empty()) {
            fail(step, err);
            return false;
        }
        return true;
    }
    case Kind::Mark:
        if (actions_.mark) actions_.mark(step.text);
        return true;
    case Kind::Resources:
        if (actions_.resources) actions_.resources();
        return true;
    case Kind::Printer:
    case Kind::Cable: {
        const std::string err = step.kind == Kind::Printer ? (actions_.printer ? actions_.printer(step.text, step.waitUs) : "there is no printer")
                                                     : (actions_.cable ? actions_.cable(step.text) : "there is no shared cable");
        if (!err.empty()) {
            fail(step, err);
            return false;
        }
        return true;
    }
    }
    return true;
}

} // namespace host
