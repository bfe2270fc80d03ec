// The program's test machine.
#include "support/app/program_machine.h"

#include <atomic>
#include <chrono>

#include "analysis/layer_reset.h"
#include "app/layer_reset.h"
#include "app/program_hooks.h"
#include "display/layer_reset.h"
#include "files/layer_reset.h"
#include "instrument/layer_reset.h"
#include "model/layer_reset.h"
#include "model/program_memory.h"
#include "platform/video.h"
#include "modes/layer_reset.h"
#include "screen/layer_reset.h"
#include "support/model/not_built_log.h"
#include "ui/layer_reset.h"

namespace kvtest {

namespace {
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

void resetProgramState()
{
    kv::freeProgramMemory();
    kv::resetModelLayer();
    kv::resetInstrumentLayer();
    kv::resetAnalysisLayer();
    kv::resetScreenLayer();
    kv::resetUiLayer();
    kv::resetDisplayLayer();
    kv::resetFilesLayer();
    kv::resetModesLayer();
    kv::resetAppLayer();
    kv::installProgramHooks();
    kvtest::observeNotBuilt({});
}

ProgramMachine::ProgramMachine() : driveC(freshDirectory())
{
    machine.dos = std::make_shared<pc::Dos>(clock);
    machine.dos->mapDrive('C', driveC);
    machine.dos->setCurrentDrive('C');
    machine.addParallelPort(0x378);
    pc::installVideo(machine, pc::Adapter::vga);
    machine.host = &host;
    pc::install(&machine);
    resetProgramState();
}

ProgramMachine::~ProgramMachine()
{
    resetProgramState();
    pc::install(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(driveC, ignored);
}

void ProgramMachine::commandLine(std::vector<std::string> parameters)
{
    machine.dos->setCommandLine("C:\\KV520\\KV520.EXE", std::move(parameters));
}

} // namespace kvtest
