// Wiring of one run: clock, machine, drives, printers, adapter, mouse, instrument, front end.
#include "host/run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "app/startup.h"
#include "files/settings_files.h"
#include "host/exit_guard.h"
#include "host/headless.h"
#include "host/png.h"
#include "host/ppdev_port.h"
#include "host/script.h"
#include "host/sinks.h"
#include "instrument/link.h"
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

// The files of the program directory that come with the program: the help index and the help text from
// the sources, the guide and the print font from the build, all in the asset directory. They are put there
// when missing and brought up to date when the installed copy differs.
constexpr const char* kInstalledAssets[] = {"KV520ENG.INF", "KV520ENG.HLP", "KV520.DOC", "KV520.FNT"};

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void installAsset(const fs::path& assets, const char* name, const fs::path& programDirectory)
{
    const fs::path from = assets / name, to = programDirectory / name;
    std::error_code ec;
    if (!fs::exists(from, ec)) return; // the program reports the missing file when it needs it
    const std::string bytes = fileBytes(from);
    if (fs::exists(to, ec) && fileBytes(to) == bytes) return;
    std::ofstream(to, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

int runProgram(const Options& o)
{
    std::unique_ptr<pc::Clock> clock;
    if (o.headless) clock = std::make_unique<pc::VirtualClock>();
    else clock = std::make_unique<pc::RealClock>();

    Script script;
    if (o.headless) {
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
    std::error_code ec;
    fs::create_directories(fs::path(drives['C']) / "KV520", ec);
    // The installation: the program's file in the program directory holds the place of the directory.
    const fs::path programFile = fs::path(drives['C']) / "KV520" / "KV520.EXE";
    if (!fs::exists(programFile, ec)) std::ofstream(programFile, std::ios::binary) << kv::programFileImage();
    const fs::path assets = assetDirectory();
    if (!fs::is_directory(assets, ec))
        std::cerr << "kv520: no asset directory " << assets.string() << " (set KV520_ASSETS); help is missing\n";
    for (const char* name : kInstalledAssets) installAsset(assets, name, fs::path(drives['C']) / "KV520");
    dos->setCurrentDrive('C');
    dos->changeDirectory("C:\\KV520");
    dos->setCommandLine("C:\\KV520\\KV520.EXE", o.programParameters);
    if (!o.headless) dos->setEpoch(pc::Dos::hostLocalTime());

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
    std::map<std::string, std::string> printers = o.printers;
    if (!printers.count("LPT1")) printers["LPT1"] = "file:" + defaultDataHome() + "/lpt1.prn";
    std::vector<std::unique_ptr<PrinterOutput>> printerOutputs;
    for (auto& [device, sink] : printers) {
        printerOutputs.push_back(std::make_unique<PrinterOutput>(sink));
        PrinterOutput* out = printerOutputs.back().get();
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
            if (!sim::parseSource(o.sourceText[c], simOptions.input[c], err)) {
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
        actions.cable = [&cable](const std::string& end) -> std::string {
            if (!cable) return "the cable is not shared (--printer-at shared)";
            cable->plug(end == "printer" ? 1 : 0);
            return "";
        };
        HeadlessHost headless(m, std::move(script), std::move(actions));
        m.host = &headless;
        catchExitSignals();
        {
            // The program runs on this thread: a request it leaves waiting is watched from another.
            ExitGuard guard(m);
            guard.watchOnThread(restoreOnUnhonouredEnd);
            program();
        }
        m.host = nullptr;
        if (!headless.error().empty()) {
            std::cerr << "kv520: " << o.scriptPath << ": " << headless.error() << "\n";
            status = exitUsage;
        }
    } else {
#ifdef KV_HAVE_SDL
        WindowConfig config{o.scale, o.fullscreen, o.renderer, o.screenshotDir, {}};
        if (cable) config.swapCable = [&cable] { cable->requestSwap(); };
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
