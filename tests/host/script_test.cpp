// Key names, script lines and host options as a user writes them.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/keys.h"
#include "host/options.h"
#include "host/script.h"

namespace {

using host::keyFromName;

TEST(KeyNames, DeliverWhatDosAndTheBiosWould)
{
    struct Case {
        const char* name;
        // A character of 0 marks keys that give only a scan code: function keys, cursor keys and
        // Alt combinations.
        uint8_t character, scan;
        uint8_t flags; // besides NumLock
    } cases[] = {
        {"a", 'a', 0x1E, 0},          {"A", 'A', 0x1E, pc::kLeftShift}, {"?", '?', 0x35, pc::kLeftShift},
        {";", ';', 0x27, 0},          {"enter", 13, 0x1C, 0},           {"esc", 27, 0x01, 0},
        {"f1", 0, 0x3B, 0},           {"F10", 0, 0x44, 0},              {"shift+f7", 0, 0x5A, pc::kLeftShift},
        {"ctrl+f1", 0, 0x5E, pc::kCtrl}, {"alt+f1", 0, 0x68, pc::kAlt}, {"alt+p", 0, 0x19, pc::kAlt},
        {"up", 0, 0x48, 0},           {"shift+up", 0, 0x48, pc::kLeftShift}, {"pgdn", 0, 0x51, 0},
        {"ins", 0, 0x52, 0},          {"del", 0, 0x53, 0},              {"ctrl+c", 3, 0x2E, pc::kCtrl},
        {"shift+a", 'A', 0x1E, pc::kLeftShift}, {"space", ' ', 0x39, 0}, {"0", '0', 0x0B, 0},
        {"f12", 0, 0x86, 0},
    };
    // Shifted, Ctrl and Alt function keys change the scan code itself (f1 0x3B, shift+f7 0x5A,
    // ctrl+f1 0x5E, alt+f1 0x68), while shift+up keeps 0x48 and changes only the flags; f12 at
    // 0x86 lies outside the f1 to f10 run.
    for (const Case& c : cases) {
        auto k = keyFromName(c.name);
        ASSERT_TRUE(k) << c.name;
        EXPECT_EQ(k->stroke, (pc::KeyStroke{c.character, c.scan})) << c.name;
        // NumLock is expected in every result, so "a" must give kNumLock alone and "A" kNumLock
        // with kLeftShift.
        EXPECT_EQ(k->shiftFlags, uint8_t(pc::kNumLock | c.flags)) << c.name;
        EXPECT_FALSE(k->printScreen);
    }
    // printscreen parses but is reported by its own flag rather than as a keystroke.
    EXPECT_TRUE(keyFromName("printscreen")->printScreen);
    // The empty name, f13 past f12, a modifier with nothing after it, an unknown modifier and a
    // misspelt name must all give an empty optional.
    for (const char* bad : {"", "f13", "shift+", "hyper+a", "enterr"}) EXPECT_FALSE(keyFromName(bad)) << bad;
}

TEST(KeyNames, ModifiersWithLettersAndCharactersGiveWhatAPcKeyboardGives)
{
    // Ctrl+letter: the control character with the letter's scan code; Alt+letter: 0 and the scan code;
    // Shift on a character key: the character printed above it.
    struct Case {
        const char* name;
        uint8_t character, scan;
        uint8_t flags; // besides NumLock
    } cases[] = {
        {"ctrl+f", 6, 0x21, pc::kCtrl},         {"ctrl+F", 6, 0x21, pc::kCtrl},
        {"ctrl+a", 1, 0x1E, pc::kCtrl},         {"ctrl+z", 26, 0x2C, pc::kCtrl},
        {"ctrl+shift+f", 6, 0x21, pc::kCtrl | pc::kLeftShift},
        {"alt+f", 0, 0x21, pc::kAlt},           {"alt+x", 0, 0x2D, pc::kAlt},
        {"alt+q", 0, 0x10, pc::kAlt},           {"alt+m", 0, 0x32, pc::kAlt},
        {"shift+f", 'F', 0x21, pc::kLeftShift}, {"shift+a", 'A', 0x1E, pc::kLeftShift},
        {"shift+1", '!', 0x02, pc::kLeftShift}, {"shift+/", '?', 0x35, pc::kLeftShift},
        {"shift+?", '?', 0x35, pc::kLeftShift}, {"alt+1", 0, 0x78, pc::kAlt},
        {"alt+0", 0, 0x81, pc::kAlt},           {"ctrl+f10", 0, 0x67, pc::kCtrl},
    };
    // Ctrl gives the letter's place in the alphabet (f is 6, z is 26) whatever its case, and
    // adding shift only adds the flag; Alt on a digit has its own codes, 0x78 for 1 and 0x81 for
    // 0; a throw counts as a failed case.
    for (const Case& c : cases) {
        std::optional<host::KeyPress> k;
        ASSERT_NO_THROW(k = keyFromName(c.name)) << c.name;
        ASSERT_TRUE(k) << c.name;
        EXPECT_EQ(k->stroke, (pc::KeyStroke{c.character, c.scan})) << c.name;
        EXPECT_EQ(k->shiftFlags, uint8_t(pc::kNumLock | c.flags)) << c.name;
    }
}

TEST(KeyNames, EveryDocumentedNameIsAKeyWithEveryModifier)
{
    std::vector<std::string> names = {"enter", "esc", "space", "tab", "backspace", "up", "down", "left", "right",
                                      "home", "end", "pgup", "pgdn", "ins", "del", "printscreen"};
    // Function keys f1 to f12, the range the bad names below step outside of.
    for (int n = 1; n <= 12; ++n) names.push_back("f" + std::to_string(n));
    for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string(1, c));
    // The characters include the shifted ones such as '!' and '~', so names like "shift+!" are
    // expected to parse too.
    for (char c : std::string("0123456789-=[];'`\\,./!@#$%^&*()_+{}:\"~|<>?")) names.push_back(std::string(1, c));
    for (const char* modifiers : {"", "shift+", "ctrl+", "alt+", "ctrl+shift+", "shift+alt+", "ctrl+alt+"})
        for (const std::string& name : names) {
            // Each name is tried bare and with the prefix, so the bare form is checked once per
            // prefix and a prefix-only failure is told apart.
            for (const std::string& written : {name, std::string(modifiers) + name}) {
                std::optional<host::KeyPress> k;
                ASSERT_NO_THROW(k = keyFromName(written)) << written;
                // EXPECT rather than ASSERT, so every name that fails is reported in one run.
                EXPECT_TRUE(k) << written;
            }
        }
    // f0, f00 and f99 fall outside 1 to 12, and the prefix-only names have no key after them.
    for (const char* bad : {"f0", "f00", "f99", "ctrl+f0", "alt+f13", "ctrl+", "ctrl+shift+"}) {
        std::optional<host::KeyPress> k;
        ASSERT_NO_THROW(k = keyFromName(bad)) << bad;
        EXPECT_FALSE(k) << bad;
    }
}

TEST(Script, ParsesEveryCommand)
{
    host::Script s = host::parseScript("# a comment\n"
                                       "key shift+F7\n"
                                       "\n"
                                       "type Hello 1\n"
                                       "wait 250 ms\n"
                                       "wait 2 s\n"
                                       "mouse move 10 20\n"
                                       "mouse down left\n"
                                       "mouse up right\n"
                                       "mouse click middle 5 6\n"
                                       "mouse click left\n"
                                       "screenshot out/live.png\n"
                                       "mark before acquisition\n"
                                       "resources\n"
                                       "quit\n");
    ASSERT_EQ(s.error, "");
    using K = host::ScriptStep::Kind;
    std::vector<K> kinds;
    for (auto& st : s.steps) kinds.push_back(st.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Key, K::Type, K::Wait, K::Wait, K::MouseMove, K::MouseDown, K::MouseUp,
                                     K::MouseClick, K::MouseClick, K::Screenshot, K::Mark, K::Resources, K::Quit}));
    // Indexes follow the steps made: 7 is the click with a position, 8 the click without, 10 the
    // mark.
    EXPECT_EQ(s.steps[0].line, 2);
    // type keeps the rest of the line, its inner blank included.
    EXPECT_EQ(s.steps[1].text, "Hello 1");
    // Waits are held in microseconds: 250 ms is 250000 and 2 s is 2000000.
    EXPECT_EQ(s.steps[2].waitUs, 250000u);
    EXPECT_EQ(s.steps[3].waitUs, 2000000u);
    EXPECT_TRUE(s.steps[7].hasPosition);
    EXPECT_EQ(s.steps[7].button, host::MouseButton::Middle);
    EXPECT_FALSE(s.steps[8].hasPosition);
    EXPECT_EQ(s.steps[10].text, "before acquisition");
}

TEST(Script, LinesOfOtherBlanksAreBlankLines)
{
    // A vertical tab or a form feed alone on a line (as an editor may leave them) is no command.
    host::Script s = host::parseScript("\v\nkey a\n \f\t\r\n\f\nquit\n");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].kind, host::ScriptStep::Kind::Key);
    EXPECT_EQ(s.steps[0].line, 2);
    EXPECT_EQ(s.steps[1].kind, host::ScriptStep::Kind::Quit);
    EXPECT_EQ(s.steps[1].line, 5);
}

TEST(Script, BadLinesNameTheirNumber)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"key\n", "line 1: key takes one key name"},
        {"wait 1\nkey a\n", "line 1: wait takes N ms or N s"},
        {"key a\nkey nosuchkey\n", "line 2: unknown key 'nosuchkey'"},
        {"key ctrl+f\nkey alt+x\nkey shift+f0\n", "line 3: unknown key 'shift+f0'"},
        {"\n# x\nwait 5 min\n", "line 3: wait takes N ms or N s"},
        {"mouse click left 5\n", "line 1: mouse click takes BUTTON [X Y]"},
        {"screenshot x.bmp\n", "line 1: screenshot takes one FILE.png"},
        {"jump 3\n", "line 1: unknown command 'jump'"},
        {"resources now\n", "line 1: resources takes nothing"},
        {"type caf\xC3\xA9\n", "line 1: no key types"},
    };
    for (const Case& c : cases) {
        host::Script s = host::parseScript(c.text);
        // rfind at position 0 checks that the message begins with the expected text, so more
        // detail may follow it.
        EXPECT_EQ(s.error.rfind(c.error, 0), 0u) << c.text << " gave: " << s.error;
        // A script with an error gives no steps at all, even where good lines come before the bad
        // one, as "key a" does in the third case.
        EXPECT_TRUE(s.steps.empty());
    }
}

TEST(Options, ParsesTheCommandLine)
{
    auto r = host::parseOptions({"--headless", "--script", "s.txt", "--adapter", "CGA", "--instrument", "sim@278",
                                 "--drive", "d=/tmp/x", "--printer", "lpt2=file:/tmp/p.prn", "--trace-ports",
                                 "t.log", "--", "volt", "hold", "START", "DATA_9"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    // The adapter name is lowercased, "sim@278" is read as hex 0x278, the drive letter d becomes
    // 'D' and lpt2 becomes "LPT2"; the four words after "--" become program parameters.
    EXPECT_EQ(r.options.adapter, "cga");
    EXPECT_EQ(r.options.instrumentBase, 0x278);
    EXPECT_EQ(r.options.drives.at('D'), "/tmp/x");
    EXPECT_EQ(r.options.printers.at("LPT2"), "file:/tmp/p.prn");
    EXPECT_EQ(r.options.programParameters, (std::vector<std::string>{"volt", "hold", "START", "DATA_9"}));

    auto sim = host::parseOptions({"--ch1", "sine:1000:1", "--ch2", "dc:0.5", "--sim-memory", "corrupt", "--sim-slow-cable"});
    ASSERT_EQ(sim.error, "");
    // The channel signals are kept as written, the text not turned into numbers here.
    EXPECT_EQ(sim.options.sourceText[0], "sine:1000:1");
    EXPECT_EQ(sim.options.sourceText[1], "dc:0.5");
    EXPECT_EQ(sim.options.simMemory, "corrupt");
    EXPECT_TRUE(sim.options.simSlowCable);

    // Without --renderer the software renderer is chosen.
    EXPECT_EQ(host::parseOptions({}).options.renderer, host::WindowRenderer::Software);
    EXPECT_EQ(host::parseOptions({"--renderer", "accelerated"}).options.renderer, host::WindowRenderer::Accelerated);

    auto p = host::parseOptions({"--instrument", "ppdev:/dev/parport0"});
    EXPECT_EQ(p.options.instrument, host::InstrumentKind::Ppdev);
    EXPECT_EQ(p.options.ppdevPath, "/dev/parport0");

    // "--" followed by five words is more than the four parameters allowed, and a printer target
    // without the "file:" form is refused as LPT4 is.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
             {"--adapter", "svga"}, {"--instrument", "sim@xyz"}, {"--drive", "C"}, {"--printer", "LPT4=file:x"},
             {"--printer", "LPT1=/tmp/x"}, {"--script", "x"}, {"--bogus"}, {"--", "1", "2", "3", "4", "5"},
             {"--scale", "0"}, {"--ch1"}, {"--sim-memory", "wiped"}, {"--renderer", "gl"}, {"--renderer"}})
        EXPECT_NE(host::parseOptions(bad).error, "") << bad[0];
}

// The GNU forms getopt_long reads: --name=value, an unambiguous beginning of a name, parameters anywhere and
// everything after "--" a parameter; an option's value is never taken for a parameter.
TEST(Options, TakesTheGnuFormsOfLongOptionsAndParameters)
{
    using Params = std::vector<std::string>;
    struct Case {
        std::vector<std::string> args;
        std::string error; // a part of the message; "" when the line is understood
        // holds checks the parsed options when the line is understood and is null when an error is
        // expected.
        bool (*holds)(const host::Options&);
    } cases[] = {
        {{"--scale=2"}, "", [](const host::Options& o) { return o.scale == 2; }},
        {{"--scal", "3"}, "", [](const host::Options& o) { return o.scale == 3; }},
        {{"--instr=none", "--head"}, "", [](const host::Options& o) { return o.instrument == host::InstrumentKind::None && o.headless; }},
        {{"--drive=C=/tmp/x=y"}, "", [](const host::Options& o) { return o.drives.at('C') == "/tmp/x=y"; }},
        {{"--printer", "LPT1=file:a", "--printer-a=none"}, "",
         [](const host::Options& o) { return o.printers.at("LPT1") == "file:a" && o.printerPlace == host::PrinterPlace::None; }},
        {{"HOLD", "--headless", "--script", "LIVE", "--", "START"}, "",
         [](const host::Options& o) { return o.scriptPath == "LIVE" && o.programParameters == Params{"HOLD", "START"}; }},
        {{"--", "--headless", "-h"}, "",
         [](const host::Options& o) { return !o.headless && !o.showHelp && o.programParameters == Params{"--headless", "-h"}; }},
        {{"--ch1=sine:50:1", "--ch2", "--scale"}, "", [](const host::Options& o) { return o.sourceText[0] == "sine:50:1" && o.sourceText[1] == "--scale"; }},
        {{"--sc=2"}, "'--sc' is ambiguous: --script --screenshot-dir --scale", nullptr},
        {{"--ch", "gen"}, "ambiguous", nullptr},
        {{"--headless=yes"}, "'--headless' takes no value", nullptr},
        {{"--scale="}, "--scale needs a number", nullptr},
        {{"--scale"}, "--scale needs a number", nullptr},
        {{"LIVE", "HOLD", "--", "START", "D", "E"}, "at most four", nullptr},
        {{"--colour"}, "unknown option '--colour'", nullptr},
    };
    // "--scal" is taken as the one option it begins, "--drive=C=/tmp/x=y" splits only at the first
    // '=', and "--ch2 --scale" gives "--scale" to --ch2 as its value rather than reading it as an
    // option.
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const host::ParseResult r = host::parseOptions(c.args);
        if (c.error.empty()) {
            ASSERT_EQ(r.error, "");
            EXPECT_TRUE(c.holds(r.options));
        } else {
            // Only a part of the message must appear, so the cases may check the list of
            // candidates of an ambiguous name or just one word.
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
}

TEST(Options, EveryOptionTheHelpNamesTakesItsValueInTheGnuFormsAsTheHelpShowsIt)
{
    // Each "--name" of the help, and whether a value follows it there ("--name VALUE" or "--name SIGNAL, ...").
    std::istringstream help(host::usageText());
    std::vector<std::pair<std::string, bool>> named;
    for (std::string line; std::getline(help, line);) {
        // Only lines that begin with two blanks and "--" name options.
        if (line.rfind("  --", 0) != 0) continue;
        for (size_t at = 2; at != std::string::npos;) {
            // A name ends at a blank or a comma; one blank followed by a word means a value
            // follows, while two blanks start the description, so "  --scale N  text" takes a
            // value and "  --headless  text" does not.
            const size_t end = line.find_first_of(" ,", at);
            const bool value = end != std::string::npos && end + 1 < line.size() && line[end] == ' ' && line[end + 1] != ' ';
            named.emplace_back(line.substr(at, end - at), value);
            const size_t next = line.find(", --", at);
            // Skipping two characters of ", --" puts the scan on the next "--" of the same line,
            // so "--ch1 SIGNAL, --ch2 SIGNAL" yields both names.
            at = next == std::string::npos ? next : next + 2;
        }
    }
    // At least 20 names, so a change in the help's layout that the scan no longer reads fails here
    // rather than passing with nothing checked.
    ASSERT_GE(named.size(), 20u) << host::usageText();
    for (const auto& [name, takesValue] : named) {
        SCOPED_TRACE(name);
        // With "=x" attached, an option that takes a value may still reject x but never as unknown
        // or ambiguous, and one that takes none must say so.
        const std::string error = host::parseOptions({name + "=x"}).error;
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << error;
        EXPECT_EQ(error.find("ambiguous"), std::string::npos) << error;
        EXPECT_EQ(error.find("takes no value") == std::string::npos, takesValue) << error;
    }
}

} // namespace
