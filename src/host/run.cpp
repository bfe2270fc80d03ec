// Wiring of one run: clock, machine, drives, printers, adapter, mouse, instrument, front end.
#include "host/run.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "app/startup.h"
#include "files/settings_files.h"
#include "host/exit_guard.h"
#include "host/headless.h"
#include "host/monkey.h"
#include "host/png.h"
#include "host/ppdev_port.h"
#include "host/safe_file.h"
#include "host/script.h"
#include "host/seeding.h"
#include "host/sinks.h"
#include "host/sound_file.h"
#include "instrument/link.h"
#include "model/record_defaults.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "sim/kv520.h"
#ifdef KV_HAVE_SDL
#include "host/window.h"
#endif

namespace host {

namespace {

namespace fs = std::filesystem;

static_assert(exitHung == kUnhonouredExitStatus, "the documented status of an end without the exit procedure");

const std::map<std::string, pc::Adapter> kAdapters = {
    {"vga", pc::Adapter::vga},         {"ega", pc::Adapter::ega},          {"ega64", pc::Adapter::ega64},
    {"egamono", pc::Adapter::egaMono}, {"hercules", pc::Adapter::hercules}, {"cga", pc::Adapter::cga},
    {"mcga", pc::Adapter::mcga},       {"pc3270", pc::Adapter::pc3270},    {"att400", pc::Adapter::att400},
    {"ibm8514", pc::Adapter::ibm8514},
};

std::string textLogLine(int x, int y, int h, int v, int colour, std::string_view text)
{
    static const char* kH[] = {"left", "centre", "right"};
    static const char* kV[] = {"bottom", "centre", "top"};
    return std::to_string(x) + " " + std::to_string(y) + " " + kH[h % 3] + "-" + kV[v % 3] + " " +
           std::to_string(colour) + " " + pc::cp437ToUtf8(text);
}

// What the process holds now, for a run that watches itself over hours: resident memory from
// /proc/self/status and the descriptors in /proc/self/fd (less the one that lists them).
std::string resourceReport()
{
    std::ifstream status("/proc/self/status");
    std::string rss = "?";
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) {
            const size_t digits = line.find_first_of("0123456789");
            if (digits != std::string::npos) rss = line.substr(digits, line.find_first_not_of("0123456789", digits) - digits);
        }
    std::error_code ec;
    long files = -1; // the directory iterator's own descriptor
    for (auto it = fs::directory_iterator("/proc/self/fd", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++files;
    return "resident memory " + rss + " kB, open files " + (ec ? std::string("?") : std::to_string(files));
}

// The monkey's simple layout: the five devices' defaults in the simple menu, as a settings file the
// program is started with; the device the command line names (LIVE when none) is the current one.
void writeSimpleLayoutSettings(const fs::path& programDirectory, const pc::Adapter adapter, std::vector<std::string>& parameters)
{
    static const std::map<std::string, int> kDeviceNames = {{"LIVE", 1}, {"HOLD", 2}, {"SPECTRUM", 3}, {"VOLT", 4}, {"TRANS", 5}};
    int current = 1;
    if (!parameters.empty()) {
        std::string name = parameters[0];
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (auto it = kDeviceNames.find(name); it != kDeviceNames.end()) current = it->second;
    }
    // The graticule's centre row of the screen class the adapter gives (large 256 rows, small 120).
    const pc::VideoMode* mode = pc::detectedVideoMode(adapter);
    const int16_t centreRow = mode && mode->height < 300 ? 60 : 128;
    std::array<kv::DeviceRecord, 5> records;
    for (int d = 1; d <= 5; ++d) {
        kv::applyDeviceDefaults(kv::DeviceKind(d), records[size_t(d - 1)], centreRow, "C:\\KV520\\");
        records[size_t(d - 1)].menuLayout = 1;
    }
    const auto image = kv::settingsFileImage({&records[0], &records[1], &records[2], &records[3], &records[4]}, int16_t(current));
    std::string why;
    if (!replaceFileDurably(programDirectory / "MONKEY.SET", std::string(image.begin(), image.end()), why))
        std::cerr << "kv520: " << (programDirectory / "MONKEY.SET").string() << " " << why << "\n";
    if (parameters.empty()) parameters.push_back("MONKEY.SET");
    else parameters[0] = "MONKEY.SET";
}

// The headless host's input service with the host's own work beside it.
class PumpBeside final : public pc::HostLink {
public:
    PumpBeside(pc::HostLink& host, std::function<void()> work) : host_(host), work_(std::move(work)) {}
    void pump() override
    {
        host_.pump();
        work_();
    }
    uint64_t nextEventUs() const override { return host_.nextEventUs(); }

private:
    pc::HostLink& host_;
    std::function<void()> work_;
};

} // namespace

std::unique_ptr<pc::Clock> clockFor(const Options& o)
{
    if (o.instrument == InstrumentKind::Ppdev) return std::make_unique<pc::RealClock>();
    return std::make_unique<pc::VirtualClock>();
}

int runProgram(const Options& o, std::function<bool(uint64_t nowUs)> enough)
{
    // A printer command or device that goes away fails its write; it never ends the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<pc::Clock> clock = clockFor(o);

    Script script;
    std::optional<MonkeyRun> monkey = o.monkey.empty() ? std::nullopt : parseMonkeyRun(o.monkey);
    if (monkey) {
        const pc::VideoMode* mode = pc::detectedVideoMode(kAdapters.at(o.adapter));
        script = monkeyScript(monkey->seed, monkey->events, mode ? mode->width : 640, mode ? mode->height : 350);
    } else if (o.headless) {
        if (o.scriptPath.empty()) {
            script = parseScript("");
        } else {
            script = loadScript(o.scriptPath);
            if (!script.error.empty()) {
                std::cerr << "kv520: " << o.scriptPath << ": " << script.error << "\n";
                return exitUsage;
            }
        }
    }

    pc::Machine m(*clock);
    m.timeSteps = !o.everyAccess;
    // A PC with one port has only the instrument's; otherwise the three standard ones.
    if (o.printerPlace == PrinterPlace::Shared) m.addParallelPort(o.instrumentBase);
    else for (uint16_t base : {0x3BC, 0x378, 0x278}) m.addParallelPort(base);
    m.text.sink = [](const std::string& line) { std::cout << line << "\n" << std::flush; };

    // Drives: C: is the data home unless the user maps it; the program directory lives on it.
    auto dos = std::make_shared<pc::Dos>(*clock);
    std::map<char, std::string> drives = o.drives;
    if (!drives.count('C')) drives['C'] = defaultDataHome() + "/C";
    for (auto& [letter, dir] : drives) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (!fs::is_directory(dir)) {
            std::cerr << "kv520: drive " << letter << ": directory " << dir << " cannot be created\n";
            return exitFile;
        }
        dos->mapDrive(letter, dir);
    }
    // A second run on the same drive C: would write the same files; it is told, and goes on.
    DirectoryLock driveLock(drives['C']);
    if (!driveLock.held())
        std::cerr << "kv520: another kv520 is running on drive C: (" << drives['C']
                  << "); both write the same files, and the one that ends last keeps its settings\n";
    const fs::path assets = assetDirectory();
    std::error_code ec;
    if (!fs::is_directory(assets, ec))
        std::cerr << "kv520: no asset directory " << assets.string() << " (set KV520_ASSETS); help is missing\n";
    seedProgramDirectory(drives['C'], assets, kv::programFileImage(), std::cerr);
    dos->setCurrentDrive('C');
    dos->changeDirectory("C:\\KV520");
    std::vector<std::string> parameters = o.programParameters;
    if (o.monkeySimpleLayout) writeSimpleLayoutSettings(fs::path(drives['C']) / "KV520", kAdapters.at(o.adapter), parameters);
    dos->setCommandLine("C:\\KV520\\KV520.EXE", parameters);
    // The DOS clock shows the host's date and time, so that files and prints carry them (the window's pacing
    // keeps it there; headless it runs ahead as virtual time does); --fixed-date starts it at the virtual
    // clock's fixed date instead, so that a headless run repeats byte for byte.
    if (!o.fixedDate) dos->setEpoch(pc::Dos::hostLocalTime());

    // The printer's DOS device is the LPT number the BIOS gives its port: the ports present, counted in the
    // order 3BCh, 378h, 278h. What the program prints there passes through the printer, which refuses it
    // while it is off line, busy or out of paper; the other devices print straight to their sinks.
    pc::Printer printer(*clock);
    std::unique_ptr<pc::SwapCable> cable; // one port: the printer prints only while the cable is on it
    std::string printerDevice;
    if (o.printerPlace != PrinterPlace::None) {
        const uint16_t printerBase = o.printerPlace == PrinterPlace::Shared ? o.instrumentBase : o.printerBase;
        int lpt = 0;
        for (uint16_t base : {0x3BC, 0x378, 0x278})
            if (m.parallelPort(base)) {
                ++lpt;
                if (base == printerBase) printerDevice = "LPT" + std::to_string(lpt);
            }
    }
    const std::map<std::string, pc::PrinterCondition> conditions = {
        {"ready", pc::PrinterCondition::ready}, {"offline", pc::PrinterCondition::offLine},
        {"busy", pc::PrinterCondition::busy}, {"paperout", pc::PrinterCondition::paperOut}};
    printer.setCondition(conditions.at(o.printerState));
    // Without a printer of the user's, LPT1 and the printer's device (whatever its number) print PDF
    // documents into the data home, and say where once.
    std::map<std::string, std::string> printers = o.printers;
    const std::string prints = "pdf:" + defaultDataHome() + "/prints";
    const std::string announce = "prints go to PDF files in " + prints.substr(4) + " (--printer chooses another printer)";
    for (const std::string& device : {std::string("LPT1"), printerDevice})
        if (!device.empty() && !printers.count(device)) printers[device] = prints;
    const Paper paper = o.paper.empty() ? systemPaper() : *paperNamed(o.paper);
    std::vector<std::unique_ptr<PrinterOutput>> printerOutputs;
    for (auto& [device, sink] : printers) {
        printerOutputs.push_back(std::make_unique<PrinterOutput>(sink, paper, sink == prints ? announce : ""));
        PrinterOutput* out = printerOutputs.back().get();
        dos->setPrinterJobEnd(device, [out] { out->endJob(); });
        pc::PrinterSink toSink = [out](const uint8_t* b, size_t n) { return out->write(b, n); };
        if (device == printerDevice) {
            printer.setSink(std::move(toSink));
            dos->setPrinter(device, [&printer, &cable](const uint8_t* b, size_t n) {
                return (!cable || cable->plugged() == 1) && printer.print(b, n);
            });
        } else {
            dos->setPrinter(device, std::move(toSink));
        }
    }
    m.dos = dos;
    // A spool job ends when its printer has been sent nothing for a while (and at exit); not while the
    // printer service waits for a busy printer in mid-page.
    auto endIdleJobs = [&printerOutputs, &printer, &clock] {
        if (printer.waiting()) return;
        for (auto& out : printerOutputs) out->endJobIfIdle(clock->nowUs());
    };

    pc::Video& video = pc::installVideo(m, kAdapters.at(o.adapter));
    pc::installMouse(m, 3);

    std::unique_ptr<std::ofstream> textLog;
    if (!o.textLogPath.empty()) {
        textLog = std::make_unique<std::ofstream>(o.textLogPath, std::ios::app);
        if (!*textLog) {
            std::cerr << "kv520: cannot write text log " << o.textLogPath << "\n";
            return exitFile;
        }
        video.textObserver = [&textLog](int x, int y, int h, int v, int colour, std::string_view text) {
            *textLog << textLogLine(x, y, h, v, colour, text) << "\n";
        };
    }

    std::unique_ptr<PortTrace> trace;
    if (!o.tracePortsPath.empty()) {
        std::string err;
        trace = PortTrace::open(o.tracePortsPath, err);
        if (!trace) {
            std::cerr << "kv520: " << err << "\n";
            return exitFile;
        }
        m.bus.setObserver([&trace](const pc::PortAccess& a) { trace->record(a); });
    }

    std::unique_ptr<sim::Kv520> instrument;
    std::unique_ptr<PpdevPort> realPort;
    switch (o.instrument) {
    case InstrumentKind::Simulator: {
        pc::ParallelPort* port = m.parallelPort(o.instrumentBase);
        if (!port) port = &m.addParallelPort(o.instrumentBase);
        sim::Kv520Options simOptions;
        for (int c = 0; c < 2; ++c) {
            if (o.sourceText[c].empty()) continue;
            std::string err;
            if (!sim::parseSource(o.sourceText[c], simOptions.input[c], err, readSoundFile)) {
                std::cerr << "kv520: --ch" << c + 1 << ": " << err << "\n";
                return exitUsage;
            }
        }
        if (o.simMemory == "nopresence") simOptions.memory = sim::MemoryContent::withoutPresence;
        if (o.simMemory == "blank") simOptions.memory = sim::MemoryContent::blank;
        if (o.simMemory == "corrupt") simOptions.memory = sim::MemoryContent::corrupt;
        if (o.simSlowCable) simOptions.strobeHoldWrites = 10;
        instrument = std::make_unique<sim::Kv520>(*clock, simOptions);
        port->plug(instrument.get());
        break;
    }
    case InstrumentKind::None: break;
    case InstrumentKind::Ppdev: {
        realPort = std::make_unique<PpdevPort>(o.instrumentBase);
        std::string err = realPort->open(o.ppdevPath);
        if (!err.empty()) {
            std::cerr << "kv520: " << err << "\n";
            return exitInstrument;
        }
        // The real port stands where the PC's own port at that address would be.
        m.bus.attach(o.instrumentBase, uint16_t(o.instrumentBase + 2), realPort.get());
        break;
    }
    }

    // The printer on its port, or at the far end of the instrument's cable, which starts on the instrument.
    if (o.printerPlace == PrinterPlace::Shared) {
        cable = std::make_unique<pc::SwapCable>(instrument.get(), &printer);
        m.parallelPort(o.instrumentBase)->plug(cable.get());
    } else if (o.printerPlace == PrinterPlace::Port) {
        m.parallelPort(o.printerBase)->plug(&printer);
    }

    pc::install(&m);
    int exitCode = 0;
    auto program = [&exitCode] {
        try {
            kv::programEntry();
        } catch (const pc::ProgramEnded& e) {
            exitCode = e.exitCode;
        }
    };

    // What the exit procedure would have put back that matters outside the process: a real instrument's
    // port lines left idle.
    auto restoreOnUnhonouredEnd = [&realPort, &o] {
        if (realPort) realPort->out(uint16_t(o.instrumentBase + 2), kv::kControlAtExit);
    };

    int status = 0;
    if (o.headless) {
        HeadlessActions actions;
        actions.mouseMove = [&m](int x, int y) { m.mouse->moveTo(x, y); };
        actions.mouseButton = [&m](MouseButton b, bool down) {
            int n = b == MouseButton::Left ? pc::leftButton : b == MouseButton::Right ? pc::rightButton : pc::middleButton;
            if (down) m.mouse->press(n);
            else m.mouse->release(n);
        };
        actions.screenshot = [&video](const std::string& path) -> std::string {
            pc::Frame frame;
            video.present(frame);
            std::error_code e;
            fs::path parent = fs::path(path).parent_path();
            if (!parent.empty()) fs::create_directories(parent, e);
            return writePng(path, frame.width, frame.height, frame.pixels) ? "" : "cannot write " + path;
        };
        actions.mark = [&trace](const std::string& text) {
            if (trace) trace->mark(text);
        };
        actions.printer = [&](const std::string& condition, uint64_t forUs) -> std::string {
            if (o.printerPlace == PrinterPlace::None) return "there is no printer (--printer-at none)";
            printer.setCondition(conditions.at(condition), forUs);
            return "";
        };
        actions.resources = [&clock, &m] {
            const std::string line = "kv520: at " + std::to_string(clock->nowUs() / 1000000) + " s: " + resourceReport() +
                                     ", port accesses " + std::to_string(m.bus.accessCount()) + ", of them " +
                                     std::to_string(m.bus.steppedAccesses()) + " in steps\n";
            std::cerr << line << std::flush;
        };
        actions.cable = [&cable](const std::string& end) -> std::string {
            if (!cable) return "the cable is not shared (--printer-at shared)";
            cable->plug(end == "printer" ? 1 : 0);
            return "";
        };
        actions.enough = std::move(enough);
        HeadlessHost headless(m, std::move(script), std::move(actions));
        headless.dropKeysWhenFull(monkey.has_value());
        PumpBeside link(headless, endIdleJobs);
        m.host = &link;
        catchExitSignals();
        {
            // The program runs on this thread: a request it leaves waiting is watched from another, and so
            // is, under the monkey, a program that stops looking at its input.
            ExitGuard guard(m);
            guard.watchOnThread(restoreOnUnhonouredEnd);
            std::unique_ptr<MonkeyWatch> watch;
            if (monkey)
                watch = std::make_unique<MonkeyWatch>(
                    headless.services(), [&m] { return !m.closeRequested && !m.ending; },
                    [&headless, &o] {
                        // The program's thread is stuck: write straight to the descriptor and leave.
                        const std::string message = "kv520: monkey " + o.monkey + ": hung at event " +
                                                    std::to_string(headless.lineUnderWay()) + ": no input service in " +
                                                    std::to_string(kMonkeyHangTime.count()) + " s of processor time since virtual time " +
                                                    std::to_string(headless.lastServiceUs() / 1000) + " ms\n";
                        ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
                        (void)ignored;
                        std::_Exit(exitMonkeyHang);
                    });
            program();
        }
        m.host = nullptr;
        if (!headless.error().empty()) {
            std::cerr << "kv520: " << (monkey ? "monkey " + o.monkey : o.scriptPath) << ": " << headless.error() << "\n";
            status = exitUsage;
        }
        if (monkey)
            std::cerr << "kv520: monkey " << o.monkey << ": " << (headless.finished() ? headless.lineUnderWay() : headless.lineUnderWay() - 1)
                      << " events, virtual time " << clock->nowUs() / 1000 << " ms, "
                      << (headless.finished() ? "all sent" : "the program ended") << ", exit code " << exitCode << "\n";
    } else {
#ifdef KV_HAVE_SDL
        WindowConfig config{o.scale, o.fullscreen, o.renderer, o.screenshotDir, {}, {}};
        if (cable) config.swapCable = [&cable] { cable->requestSwap(); };
        config.onPump = endIdleJobs;
        std::string err;
        if (!runWindow(m, config, program, restoreOnUnhonouredEnd, err)) {
            std::cerr << "kv520: " << err << "\n";
            status = exitNoWindow;
        }
#else
        std::cerr << "kv520: built without a window; run with --headless --script FILE\n";
        status = exitNoWindow;
#endif
    }
    pc::install(nullptr);
    m.bus.setObserver({});
    return status != 0 ? status : exitCode;
}

} // namespace host
