// The host's command line: front end, adapter, instrument, drives, printers, traces and the program's own
// four parameters after "--".
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class InstrumentKind { Simulator, None, Ppdev };
// The printer: on a port of its own, sharing the instrument's only port through a cable the user swaps,
// or absent.
enum class PrinterPlace { Port, Shared, None };
// How the window presents: drawn by the processor into the window's own memory (no OpenGL loaded), or
// through SDL's first accelerated renderer (OpenGL or GLES: without a GPU a software GL driver).
enum class WindowRenderer { Software, Accelerated };

struct Options {
    bool headless = false;
    std::string scriptPath;                // headless: the script of input lines
    std::string monkey;                    // headless: SEED:EVENTS of random input instead of a script
    bool monkeySimpleLayout = false;       // monkey: every device starts in the simple menu layout
    std::string adapter = "vga";           // the video adapter the virtual PC has
    InstrumentKind instrument = InstrumentKind::Simulator;
    uint16_t instrumentBase = 0x378;       // simulator: the port it hangs on
    std::string ppdevPath;                 // real port: /dev/parportN
    std::string sourceText[2];             // simulator: what is wired to channel 1 and 2 ("" = default)
    std::string simMemory = "calibrated";  // simulator: calibrated, nopresence, blank, corrupt
    bool simSlowCable = false;             // simulator: strobes are lost unless repeated (slow I/O needed)
    bool everyAccess = false;              // no time charged in steps: every port access simulated alone
    std::map<char, std::string> drives;    // DOS drive letter -> host directory
    std::map<std::string, std::string> printers; // "LPT1".."LPT3" -> sink (file:, device:, command:, png:,
                                           // pdf:, cups[:QUEUE])
    std::string paper;                     // the paper of PDF prints: "a4", "letter", "" the system's
    PrinterPlace printerPlace = PrinterPlace::Port; // where the printer hangs
    uint16_t printerBase = 0x3BC;          // its port, with PrinterPlace::Port
    std::string printerState = "ready";    // its condition at the start: ready, offline, busy, paperout
    bool fixedDate = false;                // the DOS clock starts at the fixed virtual date (runs that repeat)
    std::string tracePortsPath;            // one line per port access
    std::string textLogPath;               // one line per text the graphics library draws
    std::string screenshotDir = ".";       // window host: where Ctrl+Shift+S writes
    int scale = 0;                         // window host: 0 = fit the desktop
    bool fullscreen = false;
    WindowRenderer renderer = WindowRenderer::Software; // window host: how frames are presented
    std::vector<std::string> programParameters; // the program's own parameters 1..4
    bool showHelp = false;
    bool showVersion = false;
};

struct ParseResult {
    Options options;
    std::string error; // empty when the command line was understood
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string usageText();

// The default home of the DOS drives: $KV520_HOME, else $XDG_DATA_HOME/kv520, else ~/.local/share/kv520.
std::string defaultDataHome();

// Where the files the program directory is seeded with come from: $KV520_ASSETS, else ../share/kv520
// beside the executable (bin/ and share/ of an installation, and of the build tree alike).
std::string assetDirectory();

} // namespace host
