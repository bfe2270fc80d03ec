// The monkey's events and its watch over the program's input services.
#include "host/monkey.h"

#include <time.h>

#include <cctype>
#include <string_view>

namespace host {

namespace {

// A small generator of our own (splitmix64), so that a seed gives the same events on every library.
class Random {
public:
    // The seed is the whole state, so a seed repeats its events exactly on every platform and
    // library.
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        // The state only advances by a fixed increment (mod 2^64); the output is a copy scrambled
        // by xor-shifts and multiplications.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return int(next() % uint64_t(n)); }
    // lo .. hi
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // chance(25) is true for 25 of the 100 values that below(100) returns.
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t state_;
};

// The keys that lead through the program most: menus open and close with Esc and Enter and are walked
// with the cursor keys, so these come up more often than the rest of the keyboard.
constexpr std::string_view kLeadingKeys[] = {"enter", "esc", "up", "down", "left", "right", "space", "tab"};
constexpr std::string_view kOtherKeys[] = {"backspace", "home", "end", "pgup", "pgdn", "ins", "del", "f1",
                                           "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9",
                                           "f10", "f11", "f12"};
constexpr std::string_view kCharacters = "abcdefghijklmnopqrstuvwxyz0123456789+-*/.,;'[]\\=`";
// What the monkey types into an entry field: names, numbers, paths, wildcards and blanks.
constexpr std::string_view kTyped = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .:\\-_*?~!+";

std::string keyName(Random& r)
{
    // Print Screen comes 3 times in 1000 and never gets a modifier; the rest is split 45 % leading
    // keys, 30 % other named keys and 25 % characters.
    if (r.below(1000) < 3) return "printscreen";
    std::string name;
    const int kind = r.below(100);
    if (kind < 45) name = kLeadingKeys[size_t(r.below(int(std::size(kLeadingKeys))))];
    else if (kind < 75) name = kOtherKeys[size_t(r.below(int(std::size(kOtherKeys))))];
    else name = std::string(1, kCharacters[size_t(r.below(int(kCharacters.size())))]);
    // A quarter of the names get a modifier and a tenth of those a second one, which may repeat
    // the first ("shift+shift+"); keyFromName accepts both.
    if (r.chance(25)) {
        static constexpr std::string_view kModifiers[] = {"shift+", "ctrl+", "alt+"};
        std::string mods(kModifiers[size_t(r.below(3))]);
        if (r.chance(10)) mods += kModifiers[size_t(r.below(3))];
        name = mods + name;
    }
    return name;
}

// Anywhere on the screen, now and then a little beyond its edges (the driver keeps the pointer inside).
void position(Random& r, int width, int height, ScriptStep& step)
{
    // One position in 20 may lie up to 32 pixels outside each edge (x from -32 to width+31); the
    // others run from 0 to width-1.
    const bool beyond = r.chance(5);
    step.x = beyond ? r.between(-32, width + 31) : r.below(width);
    step.y = beyond ? r.between(-32, height + 31) : r.below(height);
}

MouseButton button(Random& r)
{
    const int b = r.below(10);
    // Left 7 times in 10, right 2 and middle 1.
    return b < 7 ? MouseButton::Left : b < 9 ? MouseButton::Right : MouseButton::Middle;
}

uint64_t waitUs(Random& r)
{
    // Returns microseconds: 70 % of the waits last 1–100 ms, 25 % 100 ms–1 s and 5 % 1–5 s.
    const int k = r.below(100);
    if (k < 70) return uint64_t(r.between(1, 100)) * 1000;
    if (k < 95) return uint64_t(r.between(100, 1000)) * 1000;
    return uint64_t(r.between(1000, 5000)) * 1000;
}

} // namespace

std::optional<MonkeyRun> parseMonkeyRun(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    auto number = [](std::string_view digits, uint64_t& out) {
        // At most 18 digits keeps the value below 10^18, so the accumulation cannot overflow;
        // signs, spaces and a second colon fail the digit test. "42:1000" gives seed 42 and 1000
        // events.
        if (digits.empty() || digits.size() > 18) return false;
        out = 0;
        for (char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            out = out * 10 + uint64_t(c - '0');
        }
        return true;
    };
    MonkeyRun run;
    if (!number(std::string_view(text).substr(0, colon), run.seed) ||
        !number(std::string_view(text).substr(colon + 1), run.events) || run.events == 0 ||
        run.events > kMaxMonkeyEvents)
        return std::nullopt;
    return run;
}

Script monkeyScript(uint64_t seed, uint64_t events, int width, int height)
{
    Random r(seed);
    Script script;
    // Two steps per event is an estimate; drags need more.
    script.steps.reserve(size_t(events) * 2);
    for (uint64_t event = 1; event <= events; ++event) {
        ScriptStep step{};
        // Each step of an event carries the event's number as its line, so a failure or
        // lineUnderWay names the event, and all the steps of a drag share one number.
        step.line = int(event);
        // Out of 100: 42 keys, 6 typed texts, 14 moves, 16 clicks, 7 drags and 15 waits.
        const int kind = r.below(100);
        if (kind < 42) {
            step.kind = ScriptStep::Kind::Key;
            const std::optional<KeyPress> key = keyFromName(keyName(r));
            // Esc stands in for any generated name that keyFromName refuses.
            step.key = key ? *key : *keyFromName("esc");
            script.steps.push_back(step);
        } else if (kind < 48) {
            step.kind = ScriptStep::Kind::Type;
            const int n = r.between(1, 12);
            // Every character of kTyped has an entry in kCharKeys, so keyFromCharacter finds a key
            // for each of them.
            for (int i = 0; i < n; ++i) step.text += kTyped[size_t(r.below(int(kTyped.size())))];
            script.steps.push_back(step);
        } else if (kind < 62) {
            step.kind = ScriptStep::Kind::MouseMove;
            position(r, width, height, step);
            script.steps.push_back(step);
        } else if (kind < 78) {
            step.kind = ScriptStep::Kind::MouseClick;
            step.button = button(r);
            step.hasPosition = true;
            position(r, width, height, step);
            script.steps.push_back(step);
        } else if (kind < 85) {
            // A drag: press somewhere, move a few times (with a little time between), let go.
            step.button = button(r);
            step.kind = ScriptStep::Kind::MouseMove;
            position(r, width, height, step);
            script.steps.push_back(step);
            step.kind = ScriptStep::Kind::MouseDown;
            script.steps.push_back(step);
            for (int i = r.between(1, 5); i > 0; --i) {
                step.kind = ScriptStep::Kind::MouseMove;
                position(r, width, height, step);
                script.steps.push_back(step);
                step.kind = ScriptStep::Kind::Wait;
                step.waitUs = uint64_t(r.between(1, 50)) * 1000;
                script.steps.push_back(step);
            }
            step.kind = ScriptStep::Kind::MouseUp;
            script.steps.push_back(step);
        } else {
            step.kind = ScriptStep::Kind::Wait;
            step.waitUs = waitUs(r);
            script.steps.push_back(step);
        }
    }
    return script;
}

// Measures CPU time used by the whole process, not wall time.
std::chrono::nanoseconds processCpuTime()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

MonkeyWatch::MonkeyWatch(const std::atomic<uint64_t>& services, std::function<bool()> busy, std::function<void()> onHang,
                         std::chrono::milliseconds hangTime, std::function<std::chrono::nanoseconds()> clock)
{
    // The thread holds mutex_ except while it waits, and it reads services by reference, so the
    // counter must outlive the watch.
    thread_ = std::thread([this, &services, busy = std::move(busy), onHang = std::move(onHang), hangTime, clock = std::move(clock)] {
        std::unique_lock<std::mutex> lock(mutex_);
        uint64_t seen = services.load();
        auto since = clock();
        // Checks four times per hangTime, but at least every 250 ms: a hangTime of 2 s gives 250
        // ms, one of 400 ms gives 100 ms.
        const auto poll = std::min<std::chrono::milliseconds>(hangTime / 4, std::chrono::milliseconds(250));
        while (!wake_.wait_for(lock, poll, [this] { return stopping_; })) {
            const uint64_t now = services.load();
            const auto t = clock();
            // A new service, or a program that is not busy, restarts the count; onHang needs
            // hangTime on the supplied clock with the counter unchanged while busy.
            if (now != seen || !busy()) {
                seen = now;
                since = t;
            } else if (t - since >= hangTime) {
                // onHang runs once, on this thread with mutex_ held, and then the thread ends; a
                // destructor that starts meanwhile waits for the lock.
                onHang();
                return;
            }
        }
    });
}

MonkeyWatch::~MonkeyWatch()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stopping_ is set under the lock, so the thread cannot test the predicate and then miss
        // the notify.
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread is joined even after a hang, when it has already returned.
    if (thread_.joinable()) thread_.join();
}

} // namespace host
