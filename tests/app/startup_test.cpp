// Start-up order, the command line, the interrupt hooks and the exit procedure on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/device_defaults.h"
#include "app/device_switch.h"
#include "display/meter_display.h"
#include "print/printer_port.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "app/startup.h"
#include "files/settings_files.h"
#include "screen/screen_layout.h"
#include "display/trace_render.h"
#include "instrument/detection.h"
#include "instrument/instrument_tables.h"
#include "platform/graph.h"
#include "platform/video.h"
#include "support/answering_instrument.h"
#include "support/app/program_machine.h"
#include "support/display/screen_effects.h"
#include "app/app_state.h"
#include "instrument/link.h"
#include "model/preferences.h"
#include "screen/input.h"
#include "ui/key_panel.h"
#include "support/test_pc.h"

namespace {

// The start-up's switch to LIVE ends by writing the crosshair readouts: the first time readout stands for
// its end in the calls.
constexpr std::string_view kSwitchEnd = "time readout";

using Calls = std::vector<std::string>;

int gOtherTicks = 0;
void otherTimerHandler() { ++gOtherTicks; }
int gOtherPrints = 0;
void otherPrintScreenHandler() { ++gOtherPrints; }
int gPreviousExitRuns = 0;
void previousExitProc() { ++gPreviousExitRuns; }

struct StartupTest : ::testing::Test {
    kvtest::ProgramMachine pc;
    kvtest::AnsweringInstrument instrument; // answers at 378h without a calibrated memory: "not found"
    Calls calls;
    std::function<void(std::string_view)> extra; // runs after a call is recorded
    std::function<void()> atPoll;                // runs at every input poll (before it is counted)
    bool inMainLoop = false;
    int polls = 0;
    int pollsBeforeClose = 1; // the host closes the program at this poll
    int exitCode = -1;
    bool switchSeen = false; // the first time readout was written
    bool probeSeen = false;  // the printer ports have been probed

    void SetUp() override
    {
        gOtherTicks = gOtherPrints = gPreviousExitRuns = 0;
        pc.machine.ending = false; // a machine reused for another run starts afresh
        pc.machine.closeRequested = false;
        pc::setVector(0x1C, otherTimerHandler);
        pc::setVector(0x05, otherPrintScreenHandler);
        pc::setExitProc(previousExitProc);
        pc.dos().makeDirectory("\\KV520");
        pc.dos().changeDirectory("\\KV520");
        kv::tables = kv::InstrumentTables{};
        // an acquisition arming the instrument shows as "arm"
        instrument.onWrite = [this](uint8_t reg, uint8_t value) {
            if (reg == 61 && value == 0xAE) calls.emplace_back("arm");
        };
        pc.machine.parallelPort(0x378)->plug(&instrument);
        // The printer-port probe shows as "probePrinterPorts" at its first write, 55h to 3BCh.
        pc.machine.bus.setObserver([this](const pc::PortAccess& a) {
            if (probeSeen || !a.isOut || a.port != 0x3BC || a.value != 0x55) return;
            probeSeen = true;
            calls.emplace_back("probePrinterPorts");
            if (extra) extra("probePrinterPorts");
        });
        // Once the main loop runs, the host delivers input at its polls; before, detection waits too.
        pc.host.onPump = [this] {
            // The device switch shows its device last: the polls from then on are the main loop's.
            if (kv::shared.previousDevice >= 1 && kv::shared.previousDevice == kv::shared.currentDevice) inMainLoop = true;
            if (!inMainLoop) return;
            if (atPoll) atPoll();
            if (++polls == pollsBeforeClose) pc::requestClose();
            if (polls > 1000) {
                ADD_FAILURE() << "the program did not end";
                throw pc::ProgramEnded{99};
            }
        };
    }
    void run()
    {
        auto previous = pc.machine.video->textObserver;
        pc.machine.video->textObserver = [this, previous](int x, int y, int h, int v, int colour, std::string_view t) {
            if (previous) previous(x, y, h, v, colour, t);
            if (switchSeen || x != 568 || y != kv::screenLayout.lowerLabelRow) return;
            switchSeen = true;
            calls.emplace_back(kSwitchEnd);
            if (extra) extra(kSwitchEnd);
        };
        try {
            kv::programEntry();
        } catch (const pc::ProgramEnded& end) {
            exitCode = end.exitCode;
        }
    }
    int count(const char* name) const { return int(std::count(calls.begin(), calls.end(), name)); }
    std::string currentDirectory()
    {
        std::string d;
        pc.dos().getCurrentDirectory(0, d);
        return d;
    }
};

TEST_F(StartupTest, StartsUpInItsFixedOrderAndEndsOnHostClose)
{
    int labelBuilds = 0;
    std::vector<std::string> texts; // what the graphics library has drawn so far
    // The label tables are built after the start-up screen is up and again after detection, which reports
    // on the screen's message row: that report is the check point of the first build, which takes the
    // tables away to see them built again; the defaults loaded meanwhile put the traces on the centre line.
    bool reported = false; // the device's screen says it again once it is built
    pc.machine.video->textObserver = [&](int, int, int, int, int, std::string_view t) {
        texts.emplace_back(t);
        if (t != " KV520 not found " || reported) return;
        reported = true;
        EXPECT_NE(std::find(texts.begin(), texts.end(), " Please wait... "), texts.end())
            << "the start-up screen is up before the label tables are built";
        EXPECT_FALSE(kv::tables.timePerDivLabel[1].empty());
        if (!kv::tables.timePerDivLabel[1].empty()) ++labelBuilds;
        kv::tables = kv::InstrumentTables{};
        EXPECT_EQ(kv::traceState.traceY[0][7], kv::screenLayout.centre) << "traces start on the centre line";
        EXPECT_EQ(kv::traceState.columns[0][7], 2048) << "and at the zero level";
    };
    extra = [this, &texts, &labelBuilds](std::string_view name) {
        if (name == "probePrinterPorts") {
            kv::deviceSwitch.panelDrawn = true; // as if a panel were on the screen
            EXPECT_TRUE(texts.empty()) << "nothing drawn before the start-up screen";
            EXPECT_EQ(kv::traceState.traceY[0][7], 3) << "the traces are not reset yet";
        }
        if (name != kSwitchEnd) return;
        // The second build, after detection reported on the start-up screen's message row.
        EXPECT_FALSE(kv::tables.timePerDivLabel[1].empty());
        if (!kv::tables.timePerDivLabel[1].empty()) ++labelBuilds;
        EXPECT_NE(pc.machine.video->pixel(4, pc::getMaxY() - 39 - 12), 0) << "the key panel is drawn";
        EXPECT_TRUE(pc.machine.video->graphicsActive()) << "the device screen is built in graphics mode";
        EXPECT_EQ(kv::shared.previousDevice, -1);
        EXPECT_EQ(kv::keyPanel.selectedItem, 1);
        for (int d = 1; d <= 5; ++d) EXPECT_EQ(kv::shared.recordOf[size_t(d)]->menuLayout, 2) << d;
        EXPECT_EQ(pc::getVector(0x1C), kv::timerTickHandler);
        EXPECT_EQ(pc::getVector(0x05), kv::printScreenHandler);
    };
    kv::traceState.traceY[0][7] = 3;
    kv::traceState.columns[0][7] = 1;
    kv::setDigitThickness(4);
    run();
    // Without a definition file the start-up settings are the defaults, the meter's digit thickness too.
    EXPECT_EQ(kv::digitThickness(), 6);
    const Calls expected = {"probePrinterPorts"};
    ASSERT_GT(calls.size(), expected.size());
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + std::ptrdiff_t(expected.size())), expected);
    // Then the whole screen of LIVE, and the exit procedure.
    EXPECT_EQ(calls.back(), kSwitchEnd);
    EXPECT_TRUE(std::filesystem::exists(pc.driveC / "KV520" / "KV520.DEF")) << "the exit procedure wrote the definition file";
    EXPECT_EQ(kv::preferences.settingsDirectory, kv::preferences.programDirectory);
    EXPECT_EQ(kv::shared.previousDevice, 1) << "the screen shown is LIVE's";
    EXPECT_TRUE(kv::deviceSwitch.panelDrawn);
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(labelBuilds, 2);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(pc.machine.video->graphicsActive()) << "the exit procedure left graphics";
    EXPECT_EQ(kv::startup.startDirectory, "C:\\KV520");
}

TEST_F(StartupTest, AKeyPressedWhileTheStartUpScreenIsUpIsThrownAway)
{
    // F1 comes as two characters through DOS; a key of an earlier poll is left in the poll's result too.
    pc.machine.video->textObserver = [this](int, int, int, int, int, std::string_view t) {
        if (t != " KV520 not found ") return;
        pc.machine.keyboard.push({0, 0x3B});
        kv::inputState.key = 13;
    };
    extra = [this](std::string_view name) {
        if (name != kSwitchEnd) return;
        EXPECT_FALSE(pc.machine.keyboard.dosCharReady()) << "the key and its scan code are gone";
        EXPECT_EQ(kv::inputState.key, kv::kNoKey) << "the first device screen sees no key";
    };
    run();
    EXPECT_TRUE(switchSeen);
    EXPECT_EQ(exitCode, 0);
}

TEST_F(StartupTest, CommandLineChoosesTheStartDeviceAndTheStartRequest)
{
    struct Case {
        std::vector<std::string> parameters;
        int16_t device;
        bool start;
        std::string dataFile;
    } cases[] = {
        {{"volt", "hold"}, 4, false, ""},
        {{"hold", "volt"}, 2, false, ""},
        {{"nothing", "Spectrum"}, 3, false, ""},
        {{"", "TRANS"}, 5, false, ""},
        {{}, 1, false, ""},
        {{"Live", "x", "start", "C:\\RUN\\R"}, 1, true, "C:\\RUN\\R"},
        {{"hold", "x", "START"}, 2, true, "DATA_1"}, // no data file: the HOLD data directory and DATA_1
        {{"hold", "x", "STOP", "file"}, 2, false, ""},
    };
    ASSERT_TRUE(kv::allocateProgramMemory());
    for (const auto& c : cases) {
        kv::shared = kv::SharedState{};
        kv::app = kv::AppState{};
        kv::shared.recordOf = {nullptr, kv::memory.deviceRecords[0].get(), kv::memory.deviceRecords[1].get(),
                               kv::memory.deviceRecords[2].get(), kv::memory.deviceRecords[3].get(),
                               kv::memory.deviceRecords[4].get()};
        pc.commandLine(c.parameters);
        kv::loadDefaults();
        std::string what = c.parameters.empty() ? "(none)" : c.parameters[0];
        EXPECT_EQ(kv::shared.currentDevice, c.device) << what;
        EXPECT_EQ(kv::app.startRequested, c.start) << what;
        EXPECT_EQ(kv::app.autoDiskOnStart, c.start) << what;
        EXPECT_EQ(kv::app.commandLineDataFile, c.dataFile) << what;
    }
}

TEST_F(StartupTest, StartOnTheCommandLineMeasuresOnceWithAFrozenLive)
{
    pc.commandLine({"LIVE", "anything", "start", "whatever"});
    // As if the start-up settings had left LIVE frozen.
    // As if detection had found the instrument on 378h.
    extra = [](std::string_view name) {
        if (name != kSwitchEnd) return;
        kv::recordOf(kv::DeviceKind::Live).frozen = 1;
        kv::instrumentLink.port = 0x378;
    };
    pollsBeforeClose = 4;
    // Key labels and trace refreshes are seen on the screen, in order with the pending calls.
    kvtest::logKeyLabels(pc.machine, calls);
    atPoll = [this] { kvtest::logTraceRefresh(pc.machine, calls); };
    run();
    EXPECT_EQ(count("arm"), 1);
    auto at = std::find(calls.begin(), calls.end(), "arm");
    ASSERT_NE(at, calls.end());
    EXPECT_EQ(*(at - 1), "writeKeyLabel 2 MEASURE   ");
    EXPECT_EQ(*(at + 1), "writeKeyLabel 2 ONE SHOT  ");
    EXPECT_EQ(*(at + 2), "refreshTraces");
    EXPECT_EQ(count("refreshTraces"), 1) << "frozen: later passes measure nothing";
}

TEST_F(StartupTest, SettingsFilesOnTheCommandLineLoadWithoutChangingTheCurrentDevice)
{
    // A settings file saved while HOLD was current, whose LIVE record has time base 13.
    std::array<kv::DeviceRecord, 5> records;
    records.fill(kv::recordTemplate());
    records[0].timeBase = 13;
    const auto image = kv::settingsFileImage({&records[0], &records[1], &records[2], &records[3], &records[4]}, 2);
    std::FILE* f = std::fopen((pc.driveC / "KV520" / "MY.SET").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    pc.commandLine({"my.set", "volt"});
    int16_t liveTimeBase = 0, shown = 0;
    atPoll = [&] {
        liveTimeBase = kv::recordOf(kv::DeviceKind::Live).timeBase;
        shown = kv::shared.currentDevice;
    };
    pollsBeforeClose = 1;
    run();
    EXPECT_EQ(liveTimeBase, 13) << "the file replaced the records";
    EXPECT_EQ(shown, 4) << "the device named on the command line stays current, not the file's";
}

TEST_F(StartupTest, ExitProcedureRestoresTheMachineOnEveryWayOut)
{
    // With nothing answering, detection leaves the instrument port on the last candidate, 33Ch.
    pc.machine.addParallelPort(0x33C);
    for (bool hostClose : {false, true}) {
        SCOPED_TRACE(hostClose ? "host close" : "halt");
        kvtest::resetProgramState();
        SetUp();
        calls.clear();
        polls = 0;
        inMainLoop = false;
        pollsBeforeClose = hostClose ? 2 : 0;
        pc::portOut(0x61, 0x31);
        std::filesystem::remove(pc.driveC / "KV520" / "KV520.DEF");
        atPoll = [&] {
            if (polls == 0) {
                pc::portOut(0x61, 0x33); // a tone left sounding
                pc.dos().makeDirectory("\\OTHER");
                pc.dos().changeDirectory("\\OTHER");
                if (!hostClose) pc::halt(0);
            }
        };
        run();
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(pc::getVector(0x1C), otherTimerHandler);
        EXPECT_EQ(pc::getVector(0x05), otherPrintScreenHandler);
        EXPECT_EQ(pc::portIn(0x61), 0x31);
        EXPECT_EQ(pc.machine.speaker.frequencyHz(), 0u);
        EXPECT_EQ(kv::instrumentLink.port, 0x33C);
        EXPECT_EQ(pc::portIn(0x33E) & 0x1F, 0x0D);
        EXPECT_EQ(currentDirectory(), "KV520");
        EXPECT_TRUE(std::filesystem::exists(pc.driveC / "KV520" / "KV520.DEF")) << "the definition file is written in the start directory";
        EXPECT_FALSE(std::filesystem::exists(pc.driveC / "OTHER" / "KV520.DEF"));
        EXPECT_EQ(gPreviousExitRuns, 1) << "the exit procedure hands on to the one it replaced";
        for (auto* r : kv::shared.recordOf) EXPECT_EQ(r, nullptr);
        EXPECT_EQ(kv::memory.sampleRecords[3], nullptr);
        EXPECT_TRUE(pc.machine.text.lines().empty());
    }
}

TEST_F(StartupTest, ExitMessageIsPrintedAfterGraphicsIsLeft)
{
    pc::installVideo(pc.machine, pc::Adapter::vga);
    struct Case { int16_t code; std::vector<std::string> lines; } cases[] = {
        {0, {}},
        {1, {"ERROR: not enough memory, program abort.", "If possible, remove TSR programs."}},
        {2, {" Activate a graphic device."}},
        {3, {": Error in graphic device driver."}},
    };
    for (const auto& c : cases) {
        kvtest::resetProgramState();
        SetUp();
        calls.clear();
        polls = 0;
        inMainLoop = false;
        int driver = pc::detectDriver, mode = 0;
        pc::initGraph(driver, mode, "");
        ASSERT_TRUE(pc.machine.video->graphicsActive());
        size_t before = pc.machine.text.lines().size();
        std::vector<bool> graphicsWhenWritten;
        pc.machine.text.sink = [&](const std::string&) { graphicsWhenWritten.push_back(pc.machine.video->graphicsActive()); };
        atPoll = [&] {
            kv::shared.exitMessage = c.code;
            pc::halt(1);
        };
        run();
        std::vector<std::string> lines(pc.machine.text.lines().begin() + long(before), pc.machine.text.lines().end());
        EXPECT_EQ(lines, c.lines) << "code " << c.code;
        EXPECT_EQ(std::count(graphicsWhenWritten.begin(), graphicsWhenWritten.end(), true), 0) << "code " << c.code;
        EXPECT_FALSE(pc.machine.video->graphicsActive());
        pc.machine.text.sink = nullptr;
    }
}

TEST_F(StartupTest, ADefinitionFileThatCannotBeWrittenIsNamedAtExitWithTheReason)
{
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make; // puts the entry at the definition file's place
        std::string line;
    } cases[] = {
        {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "KV520.DEF could not be written: KV520.DEF is a directory"},
        {"a link", [](const std::filesystem::path& p) { std::filesystem::create_symlink("MINE.DEF", p); },
         "KV520.DEF could not be written: KV520.DEF is a link or a special file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::resetProgramState();
        SetUp();
        calls.clear();
        polls = 0;
        inMainLoop = false;
        const std::filesystem::path programDirectory = pc.driveC / "KV520";
        std::filesystem::remove_all(programDirectory / "KV520.DEF");
        { std::FILE* f = std::fopen((programDirectory / "MINE.DEF").c_str(), "wb"); ASSERT_NE(f, nullptr); std::fputs("mine", f); std::fclose(f); }
        c.make(programDirectory / "KV520.DEF");
        const size_t before = pc.machine.text.lines().size();
        run();
        const std::vector<std::string> lines(pc.machine.text.lines().begin() + long(before), pc.machine.text.lines().end());
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_EQ(kvtest::scratchFilesIn(programDirectory), std::vector<std::string>{}) << "no scratch file is left";
        std::FILE* f = std::fopen((programDirectory / "MINE.DEF").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char kept[16] = {};
        const size_t n = std::fread(kept, 1, sizeof kept, f);
        std::fclose(f);
        EXPECT_EQ(std::string(kept, n), "mine") << "the file a link names is not written through";
        std::filesystem::remove_all(programDirectory / "KV520.DEF");
    }
}

TEST_F(StartupTest, GraphicsFailureEndsWithItsMessageAndKeepsTheDefinitionFile)
{
    pc::installVideo(pc.machine, pc::Adapter::none);
    { std::FILE* f = std::fopen((pc.driveC / "KV520" / "KV520.DEF").c_str(), "wb"); ASSERT_NE(f, nullptr); std::fputs("C:\\MINE\\\r\n", f); std::fclose(f); }
    run();
    EXPECT_EQ(exitCode, 1);
    std::FILE* f = std::fopen((pc.driveC / "KV520" / "KV520.DEF").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char kept[64] = {};
    const size_t n = std::fread(kept, 1, sizeof kept, f);
    std::fclose(f);
    EXPECT_EQ(std::string(kept, n), "C:\\MINE\\\r\n") << "nothing was read, so nothing may overwrite the file";
    EXPECT_EQ(pc.machine.text.lines(), (std::vector<std::string>{" Activate a graphic device."}));
    EXPECT_EQ(pc::getVector(0x1C), otherTimerHandler);
    EXPECT_EQ(pc::getVector(0x05), otherPrintScreenHandler);
}

TEST_F(StartupTest, TimerHookCountsTicksAndPrintScreenHookFilesRequests)
{
    int32_t ticks = 0, ticks2 = 0;
    bool filed = false, filedWhileDisabled = true;
    atPoll = [&] {
        int32_t t0 = kv::shared.tickCount, u0 = kv::shared.tickCount2;
        pc.clock.advanceUs(10'000'000);
        pc::service();
        ticks = kv::shared.tickCount - t0;
        ticks2 = kv::shared.tickCount2 - u0;

        pc::raiseInterrupt(0x05);
        filed = kv::printScreenState.requested;
        kv::printScreenState.requested = false;
        kv::printScreenState.enabled = false;
        pc::raiseInterrupt(0x05);
        filedWhileDisabled = kv::printScreenState.requested;
    };
    run();
    EXPECT_NEAR(ticks, 182, 1);
    EXPECT_NEAR(ticks2, 182, 1);
    EXPECT_TRUE(filed);
    EXPECT_FALSE(filedWhileDisabled);
    EXPECT_EQ(gOtherPrints, 0) << "the previous print-screen handler is not called";

    int32_t after = kv::shared.tickCount;
    pc.clock.advanceUs(1'000'000);
    pc::service();
    EXPECT_EQ(kv::shared.tickCount, after) << "after exit the hook is gone";
    EXPECT_GT(gOtherTicks, 0);
}

TEST(TimerTick, CountersWrapAt32Bits)
{
    kv::shared.tickCount = INT32_MAX;
    kv::shared.tickCount2 = -1;
    kv::timerTickHandler();
    EXPECT_EQ(kv::shared.tickCount, INT32_MIN);
    EXPECT_EQ(kv::shared.tickCount2, 0);
    kv::shared = kv::SharedState{};
    kv::app = kv::AppState{};
}

} // namespace
