// The core's test machine.
#include "support/program_machine.h"

#include <atomic>
#include <chrono>

#include "core/command_dispatch.h"
#include "core/device_switch.h"
#include "core/mouse_areas.h"
#include "core/pending.h"
#include "core/program_memory.h"
#include "core/shared_state.h"
#include "core/startup.h"
#include "display/axis_labels.h"
#include "files/settings_files.h"
#include "display/graphics_setup.h"
#include "display/trace_render.h"
#include "display/screen_layout.h"
#include "platform/video.h"
#include "instrument/detection.h"
#include "ui/input.h"
#include "ui/key_panel.h"

namespace kvtest {

namespace {
// A new directory under the system temp folder for each machine; the steady-clock count plus a
// process-wide atomic serial keeps machines made in the same tick apart.
std::filesystem::path freshDirectory()
{
    static std::atomic<int> serial{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    auto dir = std::filesystem::temp_directory_path() /
               ("kv_core_" + std::to_string(stamp) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(dir);
    return dir;
}
} // namespace

// Frees program memory, then puts each layer's globals back to default-constructed values and
// clears the meter and volt readings, so no state passes from one test to the next.
void resetProgramState()
{
    kv::freeProgramMemory();
    kv::shared = kv::SharedState{};
    kv::startup = kv::StartupState{};
    kv::detection = kv::DetectionState{};
    kv::inputState = kv::InputState{};
    kv::mouseState = kv::MouseState{};
    kv::graphicsState = kv::GraphicsState{};
    kv::screenLayout = kv::ScreenLayout{};
    kv::pending = kv::PendingState{};
    kv::traceState = kv::TraceState{};
    kv::labelState = kv::LabelState{};
    kv::keyPanel = kv::KeyPanelState{};
    kv::dispatch = kv::DispatchState{};
    kv::deviceSwitch = kv::DeviceSwitchState{};
    kv::mouseAreas = kv::MouseAreaState{};
    kv::settingsFiles = kv::SettingsFilesState{};
    kv::resetMeterDisplay();
    kv::resetVoltMeasurements();
}

// driveC is initialised before the body runs, since the body maps it as drive C.
ProgramMachine::ProgramMachine() : driveC(freshDirectory())
{
    machine.dos = std::make_shared<pc::Dos>(clock);
    machine.dos->mapDrive('C', driveC);
    machine.dos->setCurrentDrive('C');
    machine.addParallelPort(0x378);
    pc::installVideo(machine, pc::Adapter::vga);
    machine.host = &host;
    // The machine is installed only once DOS, the port at 378h, VGA and the host are set up, and
    // before program state is reset.
    pc::install(&machine);
    resetProgramState();
}

ProgramMachine::~ProgramMachine()
{
    // The state is reset while the machine is still installed; after uninstalling, the drive
    // directory is removed with errors ignored.
    resetProgramState();
    pc::install(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(driveC, ignored);
}

void ProgramMachine::commandLine(std::vector<std::string> parameters)
{
    // Sets the command line DOS reports: the program at C:\KV520\KV520.EXE with these parameters.
    machine.dos->setCommandLine("C:\\KV520\\KV520.EXE", std::move(parameters));
}

} // namespace kvtest
