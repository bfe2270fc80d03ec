// The tests' virtual PC.
#include "support/test_pc.h"

#include <atomic>
#include <chrono>

#include "platform/video.h"

namespace kvtest {

namespace {
// Each call gives a new, empty directory under the system temp directory. The steady-clock tick
// count could repeat for two machines made in the same tick, so a process-wide counter that each
// call increments is added to the name.
std::filesystem::path freshDirectory()
{
    static std::atomic<int> serial{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    auto dir = std::filesystem::temp_directory_path() /
               ("kv_pc_" + std::to_string(stamp) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(dir);
    return dir;
}
} // namespace

// driveC is built first, as the first member. The body gives the DOS the same clock, maps C: and
// installs the machine last, once it is complete.
TestPc::TestPc() : driveC(freshDirectory())
{
    machine.dos = std::make_shared<pc::Dos>(clock);
    machine.dos->mapDrive('C', driveC);
    machine.dos->setCurrentDrive('C');
    machine.addParallelPort(0x378);
    pc::installVideo(machine, pc::Adapter::vga);
    machine.host = &host;
    pc::install(&machine);
}

TestPc::~TestPc()
{
    pc::install(nullptr);
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(driveC, ignored);
}

void TestPc::commandLine(std::vector<std::string> parameters)
{
    machine.dos->setCommandLine("C:\\KV520\\KV520.EXE", std::move(parameters));
}

std::vector<std::string> scratchFilesIn(const std::filesystem::path& directory)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(directory, ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(".$$$")) found.push_back(name);
    }
    return found;
}

} // namespace kvtest
