// Parsing of the host's command line.
#include "host/options.h"

#include "host/pdf_sink.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>

#include "host/monkey.h"
#include "host/pdf_sink.h"

namespace host {

namespace {

// The adapter names --adapter accepts, all lower case: the option's value is lowered before it is
// looked up here, so "VGA" passes as "vga".
const std::set<std::string> kAdapters = {"vga", "ega", "ega64", "egamono", "hercules", "cga",
                                         "mcga", "pc3270", "att400", "ibm8514"};

// Reads one to four hexadecimal digits with no "0x" prefix, so the result always fits 16 bits and
// std::stoul meets only digits and cannot throw; "3bc" gives 0x3BC, while "0x378" (five
// characters) and "" are refused. On refusal port is left as it was.
bool parseHexPort(const std::string& text, uint16_t& port)
{
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    port = uint16_t(std::stoul(text, nullptr, 16));
    return true;
}

// The long options and whether each takes a value, for the GNU conventions of the command line.
struct LongOption {
    const char* name;
    bool takesValue;
};
// Order matters twice: an exact name ends the search at once, and the candidates of an ambiguous
// beginning are listed in this order. "--monkey" stops at monkey before monkey-layout is seen,
// while "--mon" matches both.
constexpr LongOption kLongOptions[] = {
    {"help", false},          {"version", false},       {"headless", false},      {"fullscreen", false},
    {"renderer", true},       {"script", true},         {"monkey", true},         {"monkey-layout", true},
    {"adapter", true},        {"instrument", true},     {"ch1", true},            {"ch2", true},
    {"sim-memory", true},     {"sim-slow-cable", false}, {"every-access", false}, {"drive", true},
    {"printer", true},        {"printer-at", true},     {"printer-state", true},  {"trace-ports", true},
    {"text-log", true},       {"screenshot-dir", true}, {"scale", true},          {"paper", true},
    {"fixed-date", false},
};

// The command line as getopt_long reads it, written out in the one form the parser below takes: a long
// option may be any unambiguous beginning of its name and may carry its value as --name=value; the
// arguments that are not options (the program's parameters) may stand anywhere and come out after "--",
// as does everything after a "--" of the command line. An option's own value is never taken for a
// parameter. Empty when the line is understood, else why not.
std::string tokenise(const std::vector<std::string>& args, std::vector<std::string>& out)
{
    // The arguments that are not options, gathered wherever they stand, to be put after a single
    // "--" once the loop is done.
    std::vector<std::string> parameters;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The first "--" of the command line ends the options; i is moved past it so that the
        // insert after the loop takes everything that follows as parameters.
        if (a == "--") {
            ++i;
            break;
        }
        // Not a long option: a lone "-" has size 1 and so counts as a parameter, while "-x" of any
        // letter is passed on for the parser to accept (-h) or name unknown.
        if (a.rfind("--", 0) != 0) {
            // A short option (-h) stays as it is; anything else is a parameter.
            if (a.size() > 1 && a[0] == '-') out.push_back(a);
            else parameters.push_back(a);
            continue;
        }
        const size_t eq = a.find('=');
        // The name stops before the first '=', so "--script=a=b.txt" gives the name "script" and,
        // further down, the value "a=b.txt".
        const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const LongOption* match = nullptr;
        std::string candidates; // the options name begins, when it is not one of them
        int count = 0;
        // An exact name wins even when earlier entries were only begun by it, since count is then
        // set back to 1. An empty name (from "--=x") begins nothing and falls through as unknown.
        for (const LongOption& o : kLongOptions) {
            const std::string_view full = o.name;
            if (full == name) {
                match = &o;
                count = 1;
                break;
            }
            if (!name.empty() && full.starts_with(name)) {
                match = &o;
                candidates += " --" + std::string(full);
                ++count;
            }
        }
        // For example "--sc" begins script, screenshot-dir and scale, and the message lists all
        // three.
        if (count > 1) return "option '--" + name + "' is ambiguous:" + candidates;
        if (!match) {
            out.push_back(a); // the parser names it unknown
            continue;
        }
        // The option is written out under its full name, so the parser below compares whole names
        // only: "--head" comes out as "--headless".
        out.push_back(std::string("--") + match->name);
        if (eq != std::string::npos) {
            // A value glued on with '=' to a flag such as --headless is refused here, because the
            // parser would otherwise read it as a separate argument.
            if (!match->takesValue) return std::string("option '--") + match->name + "' takes no value";
            out.push_back(a.substr(eq + 1));
        } else if (match->takesValue && i + 1 < args.size()) {
            out.push_back(args[++i]);
        }
    }
    // When the loop ran to the end, i equals args.size() and nothing is added. For example HOLD
    // --head --script=x.txt START gives --headless --script x.txt -- HOLD START.
    parameters.insert(parameters.end(), args.begin() + long(i), args.end());
    if (!parameters.empty()) {
        out.push_back("--");
        out.insert(out.end(), parameters.begin(), parameters.end());
    }
    return {};
}

} // namespace

std::string usageText()
{
    // Built on each call, so the default data home and the paper it names follow the environment
    // and system settings of the moment.
    return "usage: kv520 [options] [-- PARAM1 PARAM2 PARAM3 PARAM4]\n"
           "       kv520 export NAME.DAT [--csv|--wav] [-o OUT]\n"
           "       kv520 capture HOLD|VOLT|SETTINGS.SET [--records N | --duration SECONDS] [--every SECONDS]\n"
           "                     [-o OUT] [--keep DIR] [options]\n"
           "\n"
           "Runs the KV520 operating software on a virtual PC.\n"
           "\n"
           "  --headless              no window: run on virtual time as fast as it can, driven by\n"
           "                          --script (the window paces virtual time to the wall clock)\n"
           "  --script FILE           headless input script (key, type, wait, mouse, screenshot, mark,\n"
           "                          resources, quit)\n"
           "  --monkey SEED:EVENTS    headless: that many random keys, texts, mouse moves, clicks, drags\n"
           "                          and waits instead of a script; a program that stops looking at its\n"
           "                          input for a minute is reported hung (exit status 7)\n"
           "  --monkey-layout L       monkey: every device in the advanced (default) or simple menu layout\n"
           "  --adapter NAME          vga (default), ega, ega64, egamono, hercules, cga, mcga, pc3270,\n"
           "                          att400, ibm8514\n"
           "  --instrument WHICH      sim (default, on 378h), sim@PORT (e.g. sim@278), none,\n"
           "                          ppdev:/dev/parportN (a real instrument on a Linux parallel port;\n"
           "                          the program then runs on real time)\n"
           "  --ch1 SIGNAL, --ch2 SIGNAL\n"
           "                          simulator inputs (default: ch1 the generator, ch2 0 V): gen,\n"
           "                          sine:FREQ:AMP[:OFFSET], square:FREQ:AMP[:OFFSET][:duty=PCT],\n"
           "                          triangle:..., noise:AMP[:OFFSET], dc:V, wav:FILE[:AMP], ohm:R, amp:I;\n"
           "                          voltage signals may end in +noise=PEAK; wav: reads WAV of any\n"
           "                          sample kind, FLAC and the other sound files libsndfile reads\n"
           "  --sim-memory KIND       simulator calibration memory: calibrated (default), nopresence,\n"
           "                          blank, corrupt\n"
           "  --sim-slow-cable        simulator: a cable that needs the slow I/O setting\n"
           "  --drive X=DIR           host directory behind DOS drive X (default C=" + defaultDataHome() + "/C)\n"
           "  --printer LPTn=SINK     where LPT1..LPT3 print: pdf:DIR (one PDF per print job),\n"
           "                          cups[:QUEUE] (that PDF to a print queue, default the system's),\n"
           "                          png:DIR (one PNG per printed page), file:PATH, device:PATH or\n"
           "                          command:CMD (one run per print job; a job also ends after 5 s\n"
           "                          without bytes) (default LPT1 and the printer's device =\n"
           "                          pdf:" + defaultDataHome() + "/prints)\n"
           "  --paper a4|letter       the paper of PDF prints (default: the system's, now " +
           std::string(paperName(systemPaper())) + ")\n"
           "  --printer-at WHERE      the printer's port and DOS device: 3BC (default, LPT1), 378 (LPT2),\n"
           "                          278 (LPT3), shared (the instrument's only port, LPT1, the cable\n"
           "                          swapped when the program asks) or none; the program prints to the\n"
           "                          device its settings name (PRN = LPT1)\n"
           "  --printer-state STATE   the printer at the start: ready, offline, busy or paperout\n"
           "  --fixed-date            the DOS clock starts at 2026-01-05 09:00:00 whatever the host's time,\n"
           "                          so that headless runs repeat (files then carry that date)\n"
           "  --trace-ports FILE      write one line per port access: <us> <in|out> <port> <value>\n"
           "  --every-access          simulate every port access one at a time (slower; what the program\n"
           "                          reads, and when, is the same)\n"
           "  --text-log FILE         append one line per text the graphics library draws\n"
           "  --screenshot-dir DIR    window: where Ctrl+Shift+S saves PNG screenshots (default .)\n"
           "  --scale N               window: integer scale of the 4:3 picture (default: fit)\n"
           "  --fullscreen            window: start full screen (Alt+Enter toggles)\n"
           "  --renderer WHICH        window: software (default; no OpenGL loaded) or accelerated\n"
           "                          (SDL's OpenGL renderer)\n"
           "  --help, --version\n"
           "\n"
           "Long options take their value as --OPTION=VALUE too, and any unambiguous beginning of a name.\n"
           "Program parameters: 1 and 2 a device (LIVE HOLD SPECTRUM VOLT TRANS) or a settings file,\n"
           "3 START to measure at once, 4 the data file for automatic disk writing.\n"
           "\n"
           "Environment: KV520_HOME the data home, KV520_ASSETS the directory of the program's own\n"
           "files (default: ../share/kv520 beside the executable).\n"
           "Exit status: 0 done, 2 bad option or script (or an option's file of the wrong kind), 3 ended\n"
           "without its exit procedure, 4 instrument not available, 5 file or directory not usable, 6 no\n"
           "window (no display, unless SDL_VIDEODRIVER asks for a driver without one), 7 the monkey found\n"
           "the program hung, 8 a capture measured less than asked.\n";
}

std::string assetDirectory()
{
    // An empty KV520_ASSETS counts as unset.
    if (const char* dir = std::getenv("KV520_ASSETS"); dir && *dir) return dir;
    std::error_code ec;
    // /proc/self/exe is the Linux link to the running executable. If it cannot be read, the
    // fallback below is taken relative to the working directory, not the executable.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "../share/kv520";
    // Two levels up from the executable, then share/kv520: /usr/bin/kv520 gives /usr/share/kv520.
    return (exe.parent_path().parent_path() / "share" / "kv520").string();
}

std::string defaultDataHome()
{
    // Each variable is used only when it is set and not empty, tried in this order.
    // XDG_DATA_HOME=/data gives /data/kv520, and with no variables at all the home is relative to
    // the working directory.
    if (const char* home = std::getenv("KV520_HOME"); home && *home) return home;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/kv520";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/kv520";
    return "./kv520-data";
}

ParseResult parseOptions(const std::vector<std::string>& commandLine)
{
    ParseResult r;
    Options& o = r.options;
    // Returns a copy of r with the error set. Options read before the failure stay filled in, so
    // callers must check error before using them.
    auto fail = [&r](std::string message) {
        r.error = std::move(message);
        return r;
    };
    std::vector<std::string> args;
    if (std::string error = tokenise(commandLine, args); !error.empty()) return fail(error);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i past it so that the loop does not read
        // it again. It fails only at the end of the line, since tokenise has already joined each
        // value to its option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        // tokenise emits "--" only in front of the program parameters, so everything after it is a
        // parameter; an option's value of "--" is consumed by value() and never reaches this test.
        if (a == "--") {
            o.programParameters.assign(args.begin() + long(i) + 1, args.end());
            if (o.programParameters.size() > 4) return fail("at most four program parameters follow --");
            break;
        } else if (a == "--help" || a == "-h") {
            o.showHelp = true;
        } else if (a == "--version") {
            o.showVersion = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--renderer") {
            if (!value(v) || (v != "software" && v != "accelerated"))
                return fail("--renderer needs software or accelerated");
            o.renderer = v == "software" ? WindowRenderer::Software : WindowRenderer::Accelerated;
        } else if (a == "--script") {
            // The path is stored here without being checked; what the file is gets checked
            // separately, after parsing.
            if (!value(o.scriptPath)) return fail("--script needs a file");
        } else if (a == "--monkey") {
            // The text is checked with parseMonkeyRun but stored as written, so the run is parsed
            // again from o.monkey wherever it is used.
            if (!value(o.monkey) || !parseMonkeyRun(o.monkey))
                return fail("--monkey needs SEED:EVENTS (EVENTS from 1 to " + std::to_string(kMaxMonkeyEvents) + ")");
        } else if (a == "--monkey-layout") {
            if (!value(v) || (v != "simple" && v != "advanced")) return fail("--monkey-layout needs simple or advanced");
            // "advanced" is accepted but only resets the flag to its default, so it also passes
            // the --monkey-layout check at the end without --monkey.
            o.monkeySimpleLayout = v == "simple";
        } else if (a == "--adapter") {
            if (!value(v)) return fail("--adapter needs a name");
            for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (!kAdapters.count(v)) return fail("unknown adapter '" + v + "'");
            o.adapter = v;
        } else if (a == "--instrument") {
            if (!value(v)) return fail("--instrument needs sim, sim@PORT, none or ppdev:DEVICE");
            if (v == "sim") {
                o.instrument = InstrumentKind::Simulator;
            } else if (v.rfind("sim@", 0) == 0) {
                o.instrument = InstrumentKind::Simulator;
                // The port of sim@PORT is taken as hexadecimal: sim@278 puts the simulator on
                // 0x278, and sim@ alone fails because parseHexPort refuses an empty port.
                if (!parseHexPort(v.substr(4), o.instrumentBase))
                    return fail("--instrument sim@PORT needs a hexadecimal port such as 278");
            } else if (v == "none") {
                o.instrument = InstrumentKind::None;
            } else if (v.rfind("ppdev:", 0) == 0 && v.size() > 6) {
                o.instrument = InstrumentKind::Ppdev;
                o.ppdevPath = v.substr(6);
            } else {
                return fail("unknown instrument '" + v + "' (sim, sim@PORT, none or ppdev:/dev/parportN)");
            }
        } else if (a == "--ch1" || a == "--ch2") {
            // Only checked for being present; the signal text is parsed later, where the
            // simulator's inputs are built.
            if (!value(v) || v.empty()) return fail(a + " needs a signal description (see --help)");
            o.sourceText[a == "--ch1" ? 0 : 1] = v;
        } else if (a == "--sim-memory") {
            if (!value(v) || (v != "calibrated" && v != "nopresence" && v != "blank" && v != "corrupt"))
                return fail("--sim-memory needs calibrated, nopresence, blank or corrupt");
            o.simMemory = v;
        } else if (a == "--sim-slow-cable") {
            o.simSlowCable = true;
        } else if (a == "--every-access") {
            o.everyAccess = true;
        } else if (a == "--drive") {
            // Needs a letter, '=' and at least one character of path. The letter is stored upper
            // case, so "c=dir" and "C=dir" name the same drive and the later one replaces the
            // earlier.
            if (!value(v) || v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0])))
                return fail("--drive needs X=DIR, for example C=/home/me/kv520");
            o.drives[char(std::toupper(static_cast<unsigned char>(v[0])))] = v.substr(2);
        } else if (a == "--printer") {
            if (!value(v)) return fail("--printer needs LPTn=SINK");
            auto eq = v.find('=');
            std::string dev = v.substr(0, eq);
            // Only the device name is upper-cased ("lpt1" is accepted); the sink keeps its case
            // because it may hold a path or command.
            for (char& c : dev) c = char(std::toupper(static_cast<unsigned char>(c)));
            if (eq == std::string::npos || (dev != "LPT1" && dev != "LPT2" && dev != "LPT3"))
                return fail("--printer needs LPT1, LPT2 or LPT3 followed by =SINK");
            std::string sink = v.substr(eq + 1);
            // Only the sink's prefix is checked; "cups" alone or "cups:QUEUE" means the system's
            // or a named queue, and what follows the other prefixes is not checked here.
            if (sink.rfind("file:", 0) != 0 && sink.rfind("device:", 0) != 0 && sink.rfind("command:", 0) != 0 &&
                sink.rfind("png:", 0) != 0 && sink.rfind("pdf:", 0) != 0 && sink != "cups" && sink.rfind("cups:", 0) != 0)
                return fail("printer sink must be pdf:DIR, cups[:QUEUE], png:DIR, file:PATH, device:PATH or command:CMD");
            o.printers[dev] = sink;
        } else if (a == "--paper") {
            if (!value(v) || !paperNamed(v)) return fail("--paper needs a4 or letter");
            // Stored in the spelling paperName gives rather than as typed, so later code sees only
            // the canonical names.
            o.paper = paperName(*paperNamed(v));
        } else if (a == "--fixed-date") {
            o.fixedDate = true;
        } else if (a == "--printer-at") {
            if (!value(v)) return fail("--printer-at needs PORT, shared or none");
            if (v == "shared") o.printerPlace = PrinterPlace::Shared;
            else if (v == "none") o.printerPlace = PrinterPlace::None;
            else if (parseHexPort(v, o.printerBase) && (o.printerBase == 0x3BC || o.printerBase == 0x378 || o.printerBase == 0x278))
                o.printerPlace = PrinterPlace::Port;
            else return fail("--printer-at needs 3BC, 378, 278, shared or none");
        } else if (a == "--printer-state") {
            if (!value(v) || (v != "ready" && v != "offline" && v != "busy" && v != "paperout"))
                return fail("--printer-state needs ready, offline, busy or paperout");
            o.printerState = v;
        } else if (a == "--trace-ports") {
            if (!value(o.tracePortsPath)) return fail("--trace-ports needs a file");
        } else if (a == "--text-log") {
            if (!value(o.textLogPath)) return fail("--text-log needs a file");
        } else if (a == "--screenshot-dir") {
            if (!value(o.screenshotDir)) return fail("--screenshot-dir needs a directory");
        } else if (a == "--scale") {
            // A first digit keeps std::stoi from throwing, and the two-character limit keeps the
            // number small; the range 1 to 8 is checked after conversion.
            if (!value(v) || v.empty() || v.size() > 2 || !std::isdigit(static_cast<unsigned char>(v[0])))
                return fail("--scale needs a number from 1 to 8");
            o.scale = std::stoi(v);
            if (o.scale < 1 || o.scale > 8) return fail("--scale needs a number from 1 to 8");
        } else {
            return fail("unknown option '" + a + "' (see --help)");
        }
    }
    // These checks run after the whole line is read, so options may come in any order: "--script s
    // --headless" is as good as the reverse.
    if (!o.scriptPath.empty() && !o.headless) return fail("--script needs --headless");
    if (!o.monkey.empty() && !o.headless) return fail("--monkey needs --headless");
    if (!o.monkey.empty() && !o.scriptPath.empty()) return fail("--monkey and --script exclude each other");
    if (o.monkeySimpleLayout && o.monkey.empty()) return fail("--monkey-layout needs --monkey");
    // With the printer on a port of its own, it must not sit on the instrument's port: sim@3BC
    // together with the default printer port 3BC is refused. With no instrument every port is
    // free.
    if (o.printerPlace == PrinterPlace::Port && o.instrument != InstrumentKind::None && o.printerBase == o.instrumentBase)
        return fail("--printer-at: the instrument is on that port (use shared for one port)");
    // Sharing one port needs the simulated instrument; a real instrument on ppdev or no instrument
    // is refused.
    if (o.printerPlace == PrinterPlace::Shared && o.instrument != InstrumentKind::Simulator)
        return fail("--printer-at shared needs the instrument model");
    return r;
}

} // namespace host
