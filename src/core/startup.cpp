// Start-up in its fixed order, the tick and print-screen hooks, and the exit procedure.
#include "core/startup.h"

#include "core/command_line.h"
#include "core/device_defaults.h"
#include "core/device_switch.h"
#include "core/main_loop.h"
#include "core/pending.h"
#include "instrument/instrument_tables.h"
#include "display/startup_screen.h"
#include "core/program_memory.h"
#include "core/record_access.h"
#include "core/shared_state.h"
#include "display/graphics_setup.h"
#include "instrument/detection.h"
#include "platform/dos.h"
#include "ui/input.h"
#include "ui/key_panel.h"
#include "ui/mouse_cursor.h"

namespace kv {

StartupState startup;

namespace {
constexpr uint8_t kTimerTickVector = 0x1C;
constexpr uint8_t kPrintScreenVector = 0x05;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr size_t kStartDirectoryLimit = 80;
} // namespace

void timerTickHandler()
{
    // 32-bit counters that wrap, as the hardware counters' readers expect.
    shared.tickCount = int32_t(uint32_t(shared.tickCount) + 1u);
    shared.tickCount2 = int32_t(uint32_t(shared.tickCount2) + 1u);
}

void printScreenHandler()
{
    if (shared.printScreenEnabled) shared.printScreenRequested = true;
}

void exitProcedure()
{
    uint8_t speaker = startup.savedSpeakerPort;
    pc::portOut(kSpeakerPort, uint8_t(speaker & 0xFC));
    pc::portOut(kSpeakerPort, speaker);

    pc::setExitProc(startup.savedExitProc);

    if (!startup.startDirectory.empty()) {
        pc::dos().selectDrive(startup.startDirectory[0]);
        pc::dos().changeDirectory(startup.startDirectory);
    }

    // A run that ended before the definition file was read has nothing to save; writing the built-in
    // values would overwrite the user's file.
    if (startup.settingsLoaded) saveStartupSettings();

    if (startup.vectorsHooked) {
        pc::setVector(kPrintScreenVector, startup.savedPrintScreenVector);
        pc::setVector(kTimerTickVector, startup.savedTimerVector);
        startup.vectorsHooked = false;
    }

    if (mouseState.present) resetMouse();

    if (graphicsActive()) closeGraphics();

    pc::TextScreen& text = pc::machine().text;
    switch (shared.exitMessage) {
    case 1:
        text.writeLine("ERROR: not enough memory, program abort.");
        text.writeLine("If possible, remove TSR programs.");
        break;
    case 2: text.writeLine(" Activate a graphic device."); break;
    case 3: text.writeLine(": Error in graphic device driver."); break;
    default: break;
    }

    freeProgramMemory();

    pc::portOut(uint16_t(shared.instrumentPort + 2), 0x0D);
}

void programEntry()
{
    // 1. The modules' own state starts from its initial values (set where each record is defined).

    // 2.
    startup.savedExitProc = pc::getExitProc();
    pc::setExitProc(exitProcedure);

    // 3.
    std::string path;
    pc::dos().getCurrentDirectory(0, path);
    std::string directory = std::string(1, pc::dos().currentDrive()) + ":\\" + path;
    if (directory.size() > kStartDirectoryLimit) directory.resize(kStartDirectoryLimit);
    startup.startDirectory = directory;

    // 4.
    startup.savedTimerVector = pc::getVector(kTimerTickVector);
    pc::setVector(kTimerTickVector, timerTickHandler);
    startup.savedPrintScreenVector = pc::getVector(kPrintScreenVector);
    pc::setVector(kPrintScreenVector, printScreenHandler);
    startup.vectorsHooked = true;

    // 5.
    mouseState.present = false;
    startup.savedSpeakerPort = pc::portIn(kSpeakerPort);

    // 6. A failure sets the exit message and halts inside initGraphics; halt here too should it return.
    if (!initGraphics()) pc::halt(1);

    // 7.
    if (!allocateProgramMemory()) {
        shared.exitMessage = 1;
        pc::halt(1);
    }

    // 8.
    loadStartupSettings();
    startup.settingsLoaded = true;

    // 9.
    probePrinterPorts();
    initMouse();

    // 10.
    showStartupScreen();

    // 11.
    buildLabelTables();

    // 12.
    loadDefaults();

    // 13.
    startupDetection();

    // 14.
    buildLabelTables();

    // 15.
    forgetKeyPanel();
    clearWholeScreen();

    // 16.
    shared.selectedItem = 1;
    for (DeviceKind kind : {DeviceKind::Live, DeviceKind::Hold, DeviceKind::Spectrum, DeviceKind::Volt, DeviceKind::Trans})
        recordOf(kind).menuLayout = 2;
    drawKeyPanel(currentRecord());

    // 17.
    loadCommandLineSettings();

    // 18.
    resetSettingsDirectory();

    // 19.
    shared.previousDevice = -1;
    switchDevice(false, true);
    showMouseCursor();

    // 20.
    runMainLoop();
}

} // namespace kv
