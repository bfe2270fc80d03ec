// The monkey's events: reproducible from the seed, every kind of input a user has, on the screen, drags
// that let their button go; its watch tells a hung program from a busy one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "host/headless.h"
#include "host/monkey.h"
#include "host/options.h"
#include "platform/clock.h"
#include "platform/mouse.h"
#include "support/host/mouse_actions.h"

namespace {

using Kind = host::ScriptStep::Kind;

bool sameStep(const host::ScriptStep& a, const host::ScriptStep& b)
{
    return a.kind == b.kind && a.line == b.line && a.key.stroke == b.key.stroke && a.key.shiftFlags == b.key.shiftFlags &&
           a.key.printScreen == b.key.printScreen && a.text == b.text && a.waitUs == b.waitUs && a.button == b.button &&
           a.x == b.x && a.y == b.y;
}

// Seed 17 run twice must give step-for-step equal scripts. Seed 18 must differ at more than half
// the positions both scripts have; with 2000 steps, at least 1001 must differ.
TEST(Monkey, TheSeedDecidesTheEvents)
{
    const host::Script a = host::monkeyScript(17, 2000, 640, 350), again = host::monkeyScript(17, 2000, 640, 350);
    const host::Script other = host::monkeyScript(18, 2000, 640, 350);
    ASSERT_EQ(a.steps.size(), again.steps.size());
    for (size_t i = 0; i < a.steps.size(); ++i) ASSERT_TRUE(sameStep(a.steps[i], again.steps[i])) << "step " << i;
    size_t differing = 0;
    for (size_t i = 0; i < std::min(a.steps.size(), other.steps.size()); ++i) differing += !sameStep(a.steps[i], other.steps[i]);
    EXPECT_GT(differing, a.steps.size() / 2) << "another seed, other events";
}

TEST(Monkey, EventsCoverTheKeyboardAndTheMouseAndStayNearTheScreen)
{
    struct Case {
        int width, height; // a VGA/EGA screen, a CGA screen, a Hercules screen
    } cases[] = {{640, 350}, {640, 200}, {720, 348}};
    // Each screen size gets 20000 events from one seed, so each count below is checked against a
    // fixed, repeatable script.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const host::Script s = host::monkeyScript(5, 20000, c.width, c.height);
        ASSERT_EQ(s.error, "");
        std::map<Kind, int> kinds;
        std::set<uint8_t> flags;
        std::set<host::MouseButton> clicked;
        int previousLine = 0, inside = 0, placed = 0;
        bool printScreen = false;
        bool down = false;
        for (const host::ScriptStep& st : s.steps) {
            ++kinds[st.kind];
            // Lines may repeat or rise by one, never jump. With previousLine starting at 0 and
            // ending at 20000 (checked after the loop), every event number from 1 to 20000 has at
            // least one step.
            ASSERT_GE(st.line, previousLine) << "events in order";
            ASSERT_LE(st.line, previousLine + 1) << "no event left out";
            previousLine = st.line;
            if (st.kind == Kind::Key) {
                // NumLock is masked off, so the set holds only the Shift, Ctrl and Alt
                // combinations. The check after the loop needs plain, left Shift, Ctrl and Alt
                // each to appear at least once.
                flags.insert(uint8_t(st.key.shiftFlags & ~pc::kNumLock));
                printScreen |= st.key.printScreen;
            }
            if (st.kind == Kind::Type) {
                EXPECT_FALSE(st.text.empty());
                // A typed character with no key behind it could not be fed to the program, so each
                // character must map through keyFromCharacter.
                for (char ch : st.text) EXPECT_TRUE(host::keyFromCharacter(ch)) << ch;
            }
            if (st.kind == Kind::MouseClick) clicked.insert(st.button);
            if (st.kind == Kind::MouseMove || st.kind == Kind::MouseClick) {
                ++placed;
                // The pointer may overshoot each edge by fewer than 32 pixels. Later, more than
                // nine in ten places must be on the screen and at least one off it; with 1000
                // places, inside must be 901 to 999.
                EXPECT_GE(st.x, -32);
                EXPECT_LT(st.x, c.width + 32);
                EXPECT_GE(st.y, -32);
                EXPECT_LT(st.y, c.height + 32);
                inside += st.x >= 0 && st.x < c.width && st.y >= 0 && st.y < c.height;
            }
            // A drag's button goes down once and comes up before anything but moves and waits happens.
            if (st.kind == Kind::MouseDown) {
                // down carries over from step to step, so a second press before a release, or a
                // release with no press, fails here.
                EXPECT_FALSE(down);
                down = true;
            } else if (st.kind == Kind::MouseUp) {
                EXPECT_TRUE(down);
                down = false;
            } else if (down) {
                EXPECT_TRUE(st.kind == Kind::MouseMove || st.kind == Kind::Wait) << "event " << st.line;
            }
            if (st.kind == Kind::Wait) {
                // No single wait may exceed 5 s of virtual time.
                EXPECT_LE(st.waitUs, 5'000'000u);
            }
        }
        // The last drag must have let its button go by the script's end.
        EXPECT_FALSE(down);
        EXPECT_EQ(previousLine, 20000);
        for (Kind k : {Kind::Key, Kind::Type, Kind::MouseMove, Kind::MouseClick, Kind::MouseDown, Kind::MouseUp, Kind::Wait})
            EXPECT_GT(kinds[k], 100) << int(k);
        EXPECT_EQ(kinds[Kind::Quit], 0) << "the monkey quits only through the program";
        EXPECT_EQ(kinds[Kind::Screenshot], 0);
        for (uint8_t f : {uint8_t(0), uint8_t(pc::kLeftShift), uint8_t(pc::kCtrl), uint8_t(pc::kAlt)})
            EXPECT_TRUE(flags.count(f)) << "shift flags " << int(f);
        EXPECT_TRUE(printScreen);
        EXPECT_EQ(clicked.size(), 3u) << "left, right and middle";
        EXPECT_GT(inside, placed * 9 / 10) << "most of the pointer's places are on the screen";
        EXPECT_LT(inside, placed) << "some are beyond its edges";
    }
}

TEST(Monkey, SeedAndEventsFromTheCommandLine)
{
    const auto parsed = host::parseMonkeyRun("123:4000");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->seed, 123u);
    EXPECT_EQ(parsed->events, 4000u);
    EXPECT_TRUE(host::parseMonkeyRun("0:1"));
    // Rejected inputs include a missing seed or count, a zero count, letters, a sign, a count too
    // large and a third field. 0:1 above shows a zero seed is accepted.
    for (const char* bad : {"", "5", "5:", ":5", "5:0", "x:5", "5:5x", "-1:5", "1:99999999999", "1:2:3"})
        EXPECT_FALSE(host::parseMonkeyRun(bad)) << bad;

    auto run = host::parseOptions({"--headless", "--monkey", "7:100", "--monkey-layout", "simple"});
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.options.monkey, "7:100");
    EXPECT_TRUE(run.options.monkeySimpleLayout);
    // These show that --monkey needs --headless and cannot go with --script. They also show that
    // --monkey-layout needs --monkey, and that "fancy" is refused where "simple" is accepted.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--monkey", "7:100"},
             {"--headless", "--monkey", "7:100", "--script", "s.txt"},
             {"--headless", "--monkey", "7"},
             {"--headless", "--monkey-layout", "simple"},
             {"--headless", "--monkey", "7:100", "--monkey-layout", "fancy"}})
        EXPECT_NE(host::parseOptions(bad).error, "") << bad.back();
}

// A program in a popup's drag reads only the mouse buttons; the monkey keeps typing meanwhile.
TEST(Monkey, KeysThatFindTheBufferFullAreLostAndTheRunGoesOn)
{
    pc::VirtualClock clock;
    pc::Machine m(clock);
    pc::installMouse(m, 3);
    pc::install(&m);
    std::string text = "mouse down middle\n";
    for (int i = 0; i < 20; ++i) text += "key a\n";
    text += "mouse up middle\nwait 10 ms\n";
    host::HeadlessHost headless(m, host::parseScript(text), kvtest::middleButtonMouseActions(m));
    // Without this, the 16th key into a full buffer ends the script with an error, as the headless
    // tests show. With it, the extra keys are dropped and the script goes on.
    headless.dropKeysWhenFull(true);
    m.host = &headless;
    bool released = false;
    int keysRead = 0;
    const auto middleHeld = [] { return (pc::mouseStatus().buttons & pc::middleHeld) != 0; };
    try {
        // Until the release, the program reads only the mouse buttons, so the 20 keys can only
        // pile up in the type-ahead buffer.
        while (!middleHeld()) {}
        while (middleHeld()) {}
        released = true;
        for (;;)
            if (pc::dosCharReady()) keysRead += pc::dosReadChar() == 'a';
    } catch (const pc::ProgramEnded&) {
    }
    pc::install(nullptr);
    EXPECT_EQ(headless.error(), "");
    EXPECT_TRUE(released) << "the script reached the button's release";
    EXPECT_TRUE(headless.finished());
    // The buffer holds 15 keys, so 5 of the 20 are lost.
    EXPECT_EQ(keysRead, 15) << "what the type-ahead buffer holds; the rest were lost";
}

TEST(Monkey, TheWatchReportsOnlyAProgramThatStoppedLookingAtItsInput)
{
    // On wall time here: the test's thread sleeps where a hung program would spin.
    using namespace std::chrono_literals;
    // servicesMove makes the loop bump the input-service counter, busy is what the watch's busy
    // callback answers, and hang is the expected report.
    struct Case {
        const char* what;
        bool servicesMove;
        bool busy;
        bool hang;
    } cases[] = {
        {"a program that polls", true, true, false},
        {"a program that stopped polling", false, true, true},
        {"a program that is ending", false, false, false},
    };
    for (const Case& c : cases) {
        std::atomic<uint64_t> services{0};
        std::atomic<bool> reported{false};
        {
            // The watch allows 300 ms without a new service and reads wall time from the steady
            // clock. It is destroyed at the block's end, before reported is read.
            host::MonkeyWatch watch(services, [&c] { return c.busy; }, [&reported] { reported = true; }, 300ms,
                                    [] { return std::chrono::steady_clock::now().time_since_epoch(); });
            // About 1 s of wall time, over three times the watch's 300 ms. A stalled counter is
            // reported only while the busy callback says true, so the ending program goes
            // unreported.
            for (int i = 0; i < 100; ++i) {
                if (c.servicesMove) ++services;
                std::this_thread::sleep_for(10ms);
            }
        }
        EXPECT_EQ(reported.load(), c.hang) << c.what;
    }
}

} // namespace
