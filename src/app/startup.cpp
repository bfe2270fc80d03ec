// Start-up in its fixed order, the tick and print-screen hooks, and the exit procedure.
#include "app/startup.h"

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/device_defaults.h"
#include "app/device_switch.h"
#include "app/main_loop.h"
#include "app/program_hooks.h"
#include "display/crosshair.h"
#include "files/settings_files.h"
#include "instrument/configuration.h"
#include "platform/machine.h"
#include "print/printer_port.h"
#include "instrument/instrument_tables.h"
#include "display/startup_screen.h"
#include "model/program_memory.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "modes/transient.h"
#include "screen/graphics_setup.h"
#include "instrument/detection.h"
#include "platform/dos.h"
#include "screen/input.h"
#include "ui/key_panel.h"
#include "screen/mouse_cursor.h"
#include "instrument/link.h"

namespace kv {

StartupState startup;
AppState app;

namespace {
constexpr uint8_t kTimerTickVector = 0x1C;
constexpr uint8_t kPrintScreenVector = 0x05;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr size_t kStartDirectoryLimit = 80;
} // namespace

void exitProcedure()
{
    uint8_t speaker = startup.savedSpeakerPort;
    pc::portOut(kSpeakerPort, uint8_t(speaker & 0xFC));
    pc::portOut(kSpeakerPort, speaker);

    pc::setExitProc(startup.savedExitProc);

    // A recording that the end cut short leaves the interval timer at its recording rate.
    restoreTimerRate();
    endDiskRecording();

    if (!startup.startDirectory.empty()) {
        pc::dos().selectDrive(startup.startDirectory[0]);
        pc::dos().changeDirectory(startup.startDirectory);
    }

    // A run that ended before the definition file was read has nothing to save; writing the built-in
    // values would overwrite the user's file.
    const std::string definitionNotSaved = startup.settingsLoaded ? saveStartupSettings() : std::string();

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
    // The user's preferences of this run are lost: the reason tells what to put right before the next one.
    if (!definitionNotSaved.empty()) text.writeLine("KV520.DEF could not be written: " + definitionNotSaved);

    freeProgramMemory();

    pc::portOut(uint16_t(instrumentLink.port + 2), 0x0D);
}

void programEntry()
{
    // 1. The modules' own state starts from its initial values (set where each record is defined); the
    // lower layers' calls upward reach the program through their hooks.
    installProgramHooks();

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
    // What the instrument and the crosshair take from the screen's geometry.
    configuration.graticuleHeight = graticuleHeight();
    resetCrosshairSteps();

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
    showStartupMessage(detection.startupMessage);
    // A key pressed while the start-up screen was up must not act on the first device screen: one poll's
    // worth of keyboard is read and thrown away, and the poll result says no key.
    if (pc::dosCharReady() && pc::dosReadChar() == 0) pc::dosReadChar();
    inputState = InputState{};

    // 14.
    buildLabelTables();

    // 15.
    forgetKeyPanel();
    clearWholeScreen();

    // 16.
    keyPanel.selectedItem = 1;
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
