// The mouse driver: presence, press counts, ranges, Hercules units and the waiting program.
#include <gtest/gtest.h>

#include "platform/mouse.h"
#include "support/video_machine.h"

namespace {

using kvtest::VideoMachine;
using pc::Adapter;

// With no mouse installed, reset reports absence and zeroes the button count (here from 7),
// setting a position has no effect, and both status and press queries return zero buttons.
TEST(Mouse, NoDriverWithoutAMouse)
{
    VideoMachine pc(Adapter::vga);
    int buttons = 7;
    EXPECT_FALSE(pc::mouseReset(buttons));
    EXPECT_EQ(buttons, 0);
    pc::mouseSetPosition(5, 5);
    const pc::MouseStatus s = pc::mouseStatus();
    EXPECT_EQ(s.buttons, 0);
    EXPECT_EQ(pc::mousePresses(pc::leftButton).count, 0);
}

TEST(Mouse, ResetReportsThePresenceAndTheButtons)
{
    VideoMachine pc(Adapter::vga);
    pc::installMouse(pc.machine, 3);
    int buttons = 0;
    EXPECT_TRUE(pc::mouseReset(buttons));
    EXPECT_EQ(buttons, 3);
}

// Only a change from released to held counts as a press. The left button is pressed at (100, 50)
// and again at (120, 60), and its third press comes while it is still held, so the count is 2 and
// the last press is at (120, 60) with both left and right held.
TEST(Mouse, PressesAreCountedPerButtonUntilAskedFor)
{
    VideoMachine pc(Adapter::vga);
    pc::Mouse& mouse = pc::installMouse(pc.machine, 3);
    mouse.moveTo(100, 50);
    mouse.press(pc::leftButton);
    mouse.release(pc::leftButton);
    mouse.moveTo(120, 60);
    mouse.press(pc::rightButton);
    mouse.press(pc::leftButton);
    mouse.press(pc::leftButton); // still held: no second press
    mouse.moveTo(130, 70);

    pc::MousePresses left = pc::mousePresses(pc::leftButton);
    EXPECT_EQ(left.count, 2);
    EXPECT_EQ(left.x, 120) << "position of the last press";
    EXPECT_EQ(left.y, 60);
    EXPECT_EQ(left.buttons, pc::leftHeld | pc::rightHeld);
    EXPECT_EQ(pc::mousePresses(pc::leftButton).count, 0) << "asking clears the count";
    EXPECT_EQ(pc::mousePresses(pc::rightButton).count, 1) << "other buttons keep theirs";
    EXPECT_EQ(pc::mousePresses(pc::middleButton).count, 0);

    // The status shows the position of the last move, (130, 70), not where any press happened, and
    // only the right button is still held.
    mouse.release(pc::leftButton);
    const pc::MouseStatus s = pc::mouseStatus();
    EXPECT_EQ(s.buttons, pc::rightHeld);
    EXPECT_EQ(s.x, 130);
    EXPECT_EQ(s.y, 70);
}

TEST(Mouse, RangesHoldThePointer)
{
    VideoMachine pc(Adapter::vga);
    pc::Mouse& mouse = pc::installMouse(pc.machine);
    pc::mouseHorizontalRange(0, 629);
    pc::mouseVerticalRange(339, 0); // limits in either order
    // Each move is clamped separately on each axis: 700 is pulled to 629, -5 to 0 and 400 to 339,
    // while (300, 200) is inside both ranges and stays.
    struct Case { int toX, toY, x, y; } moves[] = {{700, 10, 629, 10}, {-5, 400, 0, 339}, {300, 200, 300, 200}};
    for (auto m : moves) {
        mouse.moveTo(m.toX, m.toY);
        const pc::MouseStatus s = pc::mouseStatus();
        EXPECT_EQ(s.x, m.x);
        EXPECT_EQ(s.y, m.y);
    }
    // Relative moves are clamped to the same ranges as absolute ones.
    mouse.moveBy(1000, -1000);
    EXPECT_EQ(pc::mouseStatus().x, 629);
    EXPECT_EQ(pc::mouseStatus().y, 0);
    pc::mouseSetPosition(10, 296);
    pc::mouseHorizontalRange(20, 40); // a new range pulls the pointer in
    EXPECT_EQ(pc::mouseStatus().x, 20);
    // A position set by the program is clamped too, here x to the new upper limit 40 and y to 0.
    pc::mouseSetPosition(1000, -3);
    EXPECT_EQ(pc::mouseStatus().x, 40);
    EXPECT_EQ(pc::mouseStatus().y, 0);
}

// On Hercules the driver reports 8 units per pixel on both axes: a move to (100, 50) reads as
// (800, 400), and a move by (1, -1) reads as (808, 392). The ranges are given in units, so the
// move to (700, 347) stops at 629 × 8 and 337 × 8, and the press position divided by 8 gives back
// pixel 629.
TEST(Mouse, HerculesCountsEightUnitsAPixel)
{
    VideoMachine pc(Adapter::hercules);
    pc.graphics(0);
    pc::Mouse& mouse = pc::installMouse(pc.machine);
    int buttons = 0;
    ASSERT_TRUE(pc::mouseReset(buttons));
    pc::mouseHorizontalRange(0, 629 * 8);
    pc::mouseVerticalRange(0, (347 - 10) * 8);
    mouse.moveTo(100, 50);
    EXPECT_EQ(pc::mouseStatus().x, 800);
    EXPECT_EQ(pc::mouseStatus().y, 400);
    mouse.moveBy(1, -1);
    EXPECT_EQ(pc::mouseStatus().x, 808);
    EXPECT_EQ(pc::mouseStatus().y, 392);
    mouse.moveTo(700, 347);
    EXPECT_EQ(pc::mouseStatus().x, 629 * 8);
    EXPECT_EQ(pc::mouseStatus().y, 337 * 8);
    mouse.press(pc::leftButton);
    EXPECT_EQ(pc::mousePresses(pc::leftButton).x / 8, 629);

    VideoMachine vga(Adapter::vga);
    EXPECT_EQ(pc::installMouse(vga.machine).unitsPerPixel(), 1);
}

// A host that lets the button go once half a second of machine time has passed.
struct ReleasingHost : pc::HostLink {
    // Keeps a reference to the machine so pump can read its clock and reach its mouse; the machine
    // must outlive this host.
    pc::Machine& machine;
    int pumps = 0;
    explicit ReleasingHost(pc::Machine& m) : machine(m) {}
    void pump() override
    {
        ++pumps;
        // The release depends only on machine time, so the wait below ends only if polling the
        // mouse moves the clock and calls pump.
        if (machine.clock.nowUs() >= 500000) machine.mouse->release(pc::leftButton);
    }
};

TEST(Mouse, AProgramWaitingForTheButtonLetsTimePassAndHearsTheHost)
{
    VideoMachine pc(Adapter::vga);
    pc::Mouse& mouse = pc::installMouse(pc.machine);
    ReleasingHost host(pc.machine);
    pc.machine.host = &host;
    mouse.press(pc::leftButton);
    int reads = 0;
    while (pc::mouseStatus().buttons & pc::leftHeld) ASSERT_LT(++reads, 100000) << "never released";
    EXPECT_GE(pc.clock.nowUs(), 500000u);
    EXPECT_GT(host.pumps, 0);
    // Clears the machine's pointer before host, a local declared after pc, is destroyed.
    pc.machine.host = nullptr;
}

TEST(Mouse, KeyboardAndMouseServicesCountAsInputPollsAndTickWaitsDoNot)
{
    // The headless host tells a program that watches only the mouse from one busy elsewhere by this count.
    VideoMachine pc(Adapter::vga);
    pc::installMouse(pc.machine, 3);
    // A key is queued first so dosReadChar has something to read.
    pc.machine.keyboard.push({'a', 0x1E});
    // Captureless lambdas convert to plain function pointers, which lets the table stay a const
    // array of simple structs.
    const struct {
        const char* name;
        void (*call)();
        uint64_t polls;
    } cases[] = {
        {"mouseStatus", [] { pc::mouseStatus(); }, 1},
        {"mousePresses", [] { pc::mousePresses(pc::leftButton); }, 1},
        {"dosCharReady", [] { pc::dosCharReady(); }, 1},
        {"biosKeyBufferEmpty", [] { pc::biosKeyBufferEmpty(); }, 1},
        {"dosReadChar", [] { pc::dosReadChar(); }, 1},
        {"waitForTick", [] { pc::waitForTick(); }, 0},
        {"biosShiftFlags", [] { pc::biosShiftFlags(); }, 0},
    };
    // Each call must raise inputPolls by exactly its listed count: 1 for each keyboard or mouse
    // service, 0 for tick waits and shift-flag reads.
    for (const auto& c : cases) {
        const uint64_t before = pc.machine.inputPolls;
        c.call();
        EXPECT_EQ(pc.machine.inputPolls - before, c.polls) << c.name;
    }
}

} // namespace
