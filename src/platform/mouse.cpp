// The mouse driver: pointer position and ranges, held buttons and press counts, host input.
#include "platform/mouse.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace pc {

Mouse::Mouse(int buttons, int unitsPerPixel, int screenWidth, int screenHeight)
    : buttons_(buttons), unitsPerPixel_(unitsPerPixel), screenWidth_(screenWidth), screenHeight_(screenHeight)
{
    reset();
}

// The caller must hold mutex_. std::clamp needs min ≤ max; the range setters order their limits,
// and reset sets each minimum to 0.
void Mouse::clampLocked()
{
    x_ = std::clamp(x_, minX_, maxX_);
    y_ = std::clamp(y_, minY_, maxY_);
}

void Mouse::moveBy(int dxPixels, int dyPixels)
{
    // Counted before the lock and before any check, so even ignored events raise hostEvents(),
    // which the poll skipper treats as work.
    hostEvents_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    // Pixels become driver units here: on Hercules a move of 3 pixels is 24 units.
    x_ += dxPixels * unitsPerPixel_;
    y_ += dyPixels * unitsPerPixel_;
    clampLocked();
}

void Mouse::moveTo(int xPixels, int yPixels)
{
    hostEvents_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    x_ = xPixels * unitsPerPixel_;
    y_ = yPixels * unitsPerPixel_;
    clampLocked();
}

void Mouse::press(int button)
{
    hostEvents_.fetch_add(1, std::memory_order_relaxed);
    // Buttons beyond the installed count are dropped, so button 2 never registers on a two-button
    // mouse.
    if (button < 0 || button >= buttons_) return;
    std::lock_guard lock(mutex_);
    // Only a change from up to down counts as a press; a repeated press while the button is held
    // changes nothing.
    if (held_ & (1 << button)) return;
    held_ |= 1 << button;
    MousePresses& p = presses_[button];
    ++p.count;
    p.x = x_;
    p.y = y_;
}

void Mouse::release(int button)
{
    hostEvents_.fetch_add(1, std::memory_order_relaxed);
    if (button < 0 || button >= buttons_) return;
    std::lock_guard lock(mutex_);
    held_ &= ~(1 << button);
}

int Mouse::reset()
{
    std::lock_guard lock(mutex_);
    minX_ = 0;
    minY_ = 0;
    maxX_ = (screenWidth_ - 1) * unitsPerPixel_;
    maxY_ = (screenHeight_ - 1) * unitsPerPixel_;
    // The division comes before the multiplication, so the centre is a whole pixel: 640 / 2 * 8 =
    // 2560 units.
    x_ = screenWidth_ / 2 * unitsPerPixel_;
    y_ = screenHeight_ / 2 * unitsPerPixel_;
    // Press counts are cleared, but held buttons stay as the host left them.
    presses_ = {};
    mickeyX_ = 8;
    mickeyY_ = 16;
    ++programPlacements_;
    return buttons_;
}

MouseStatus Mouse::status()
{
    std::lock_guard lock(mutex_);
    return {x_, y_, held_};
}

void Mouse::setPosition(int x, int y)
{
    std::lock_guard lock(mutex_);
    x_ = x;
    y_ = y;
    clampLocked();
    ++programPlacements_;
}

Mouse::Placement Mouse::placement()
{
    std::lock_guard lock(mutex_);
    // Converts back to pixels by truncating division: 2567 units on Hercules give pixel 320.
    return {programPlacements_, x_ / unitsPerPixel_, y_ / unitsPerPixel_};
}

MousePresses Mouse::presses(int button)
{
    std::lock_guard lock(mutex_);
    // An unknown button reports zero presses with the current position and held bits, and clears
    // nothing.
    if (button < 0 || button >= int(presses_.size())) return {0, x_, y_, held_};
    MousePresses p = presses_[button];
    p.buttons = held_;
    // Only the count is cleared; the position of the last press stays for the next query.
    presses_[button].count = 0;
    return p;
}

void Mouse::setHorizontalRange(int min, int max)
{
    std::lock_guard lock(mutex_);
    minX_ = std::min(min, max);
    maxX_ = std::max(min, max);
    clampLocked();
}

void Mouse::setVerticalRange(int min, int max)
{
    std::lock_guard lock(mutex_);
    minY_ = std::min(min, max);
    maxY_ = std::max(min, max);
    clampLocked();
}

void Mouse::setMickeyRatio(int horizontal, int vertical)
{
    std::lock_guard lock(mutex_);
    mickeyX_ = horizontal;
    mickeyY_ = vertical;
}

void Mouse::setRate(int code)
{
    std::lock_guard lock(mutex_);
    rate_ = code;
}

int Mouse::mickeyRatioX()
{
    std::lock_guard lock(mutex_);
    return mickeyX_;
}

int Mouse::mickeyRatioY()
{
    std::lock_guard lock(mutex_);
    return mickeyY_;
}

int Mouse::rate()
{
    std::lock_guard lock(mutex_);
    return rate_;
}

bool Mouse::waitingOnStatus(const MouseStatus& seen, uint64_t activity)
{
    if (seen.x != lastRead_.x || seen.y != lastRead_.y || seen.buttons != lastRead_.buttons ||
        activity != lastReadActivity_) {
        // The program thread alone uses these fields, so they are not under the mutex.
        lastRead_ = seen;
        lastReadActivity_ = activity;
        unchangedReads_ = 0;
        return false;
    }
    // The count restarts at each change, so this returns true from the 8th identical read after
    // the change onward.
    return ++unchangedReads_ >= 8;
}

Mouse& installMouse(Machine& machine, int buttons)
{
    // Without video, the mouse falls back to 640×350 at one unit a pixel. Installing again
    // replaces any earlier mouse.
    const bool hercules = machine.video && machine.video->adapter() == Adapter::hercules;
    const int width = machine.video ? machine.video->mode().width : 640;
    const int height = machine.video ? machine.video->mode().height : 350;
    machine.mouse = std::make_shared<Mouse>(buttons, hercules ? 8 : 1, width, height);
    return *machine.mouse;
}

namespace {

Mouse* driver()
{
    if (!installed()) return nullptr;
    return machine().mouse.get();
}

// A program that waits for a button to be let go reads the status in a loop: let the host deliver its
// input, and when nothing changes between reads and nothing else happens, let time pass as the keyboard
// service does, so that a virtual clock moves and a real one sleeps.
void pollService(Mouse& d)
{
    Machine& m = machine();
    ++m.inputPolls;
    service();
    // The second service() delivers ticks or a close request that pumping made due.
    if (m.host) m.host->pump();
    service();
    if (d.waitingOnStatus(d.status(), m.activity + m.bus.accessCount())) {
        // Idles until the next tick, but at most 10 ms and at least 1 µs. With a tick 25000 µs
        // away, it idles 10000 µs.
        m.clock.idle(std::max<uint64_t>(1, std::min<uint64_t>(m.timer.usToNextTick(), 10000)));
        service();
    }
}

} // namespace

bool mouseReset(int& buttons)
{
    Mouse* d = driver();
    if (!d) {
        buttons = 0;
        return false;
    }
    buttons = d->reset();
    return true;
}

MouseStatus mouseStatus()
{
    Mouse* d = driver();
    if (!d) return {};
    pollService(*d);
    return d->status();
}

void mouseSetPosition(int x, int y)
{
    if (Mouse* d = driver()) d->setPosition(x, y);
}

MousePresses mousePresses(int button)
{
    Mouse* d = driver();
    if (!d) return {};
    Machine& m = machine(); // a driver is only found on an installed machine
    ++m.inputPolls;
    // Unlike the status service, this call pumps but neither calls service() nor idles.
    if (m.host) m.host->pump();
    return d->presses(button);
}

void mouseHorizontalRange(int min, int max)
{
    if (Mouse* d = driver()) d->setHorizontalRange(min, max);
}

void mouseVerticalRange(int min, int max)
{
    if (Mouse* d = driver()) d->setVerticalRange(min, max);
}

void mouseMickeyRatio(int horizontal, int vertical)
{
    if (Mouse* d = driver()) d->setMickeyRatio(horizontal, vertical);
}

void mouseRate(int code)
{
    if (Mouse* d = driver()) d->setRate(code);
}

} // namespace pc
