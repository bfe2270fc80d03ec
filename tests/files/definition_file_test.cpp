// KV520.DEF: every line written and read back, the read rules of each line, and the missing, short and
// corrupt files.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/shared_state.h"
#include "screen/graphics_setup.h"
#include "files_fixture.h"
#include "ui/popup.h"
#include "instrument/link.h"
#include "model/preferences.h"
#include "support/test_pc.h"

namespace {

using namespace kvtest;

std::vector<std::string> linesOf(const std::string& text)
{
    // Lines end at CR LF. Text after the last CR LF is reported and dropped, so a line without its
    // CR LF is lost here.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    // Every line gets CR LF, so joined(linesOf(t)) gives t back for any t that ends in CR LF.
    std::string t;
    for (const std::string& l : lines) t += l + "\r\n";
    return t;
}

// Every value of the file away from its default.
void setEverything()
{
    kv::Preferences& s = kv::preferences;
    for (int d = 1; d <= 5; ++d) s.defaultDirectories[size_t(d)] = "C:\\DIR" + std::to_string(d) + "\\";
    s.printerPort = 3;
    kv::instrumentLink.port = 0x33C;
    s.printerType = 2;
    s.userTexts = {"FIRST", std::string(70, 'x'), "THIRD \x82"};
    kv::setDigitThickness(10);
    kv::preferences.dataFileFormat = 2;
    kv::shared.currentDevice = 3;
    // Only SPECTRUM's frequency is set; the line that holds it is read back into every device's
    // record.
    kv::recordOf(kv::DeviceKind::Spectrum).generatorFrequency = 12345.67;
    kv::graphicsState.colourTable = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 48}}};
    kv::instrumentLink.slowIo = false;
    for (int i = 0; i < kv::popupSlot::kCount; ++i) kv::popups.slots[size_t(i)] = {int16_t(i * 3 - 7), int16_t(300 - i)};
    s.dateFormat = 0;
}

TEST(DefinitionFile, EveryLineComesBackAsWritten)
{
    FilesScreen s;
    setEverything();
    const std::string text = kv::definitionFileText();
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 115u);
    EXPECT_EQ(lines[0], "C:\\DIR1\\");
    EXPECT_EQ(lines[6], "4") << "33Ch is written as 4";
    EXPECT_EQ(lines[13], "12345.67");
    EXPECT_EQ(lines[26], "-7");
    EXPECT_EQ(lines[114], "0");

    // Everything back to other values, then the text read.
    kv::settingsFiles = kv::SettingsFilesState{};
    kv::preferences = kv::Preferences{};
    kv::instrumentLink.port = 0x378;
    kv::setDigitThickness(6);
    kv::preferences.dataFileFormat = 1;
    kv::instrumentLink.slowIo = true;
    kv::popups = kv::PopupState{};
    kv::graphicsState.colourTable = kv::startupColourTable(true);
    // Each device's frequency starts at 1.0, so the check below shows that all five take the one
    // frequency line.
    for (int d = 1; d <= 5; ++d) kv::recordOf(kv::DeviceKind(d)).generatorFrequency = 1.0;
    kv::readDefinitionFileText(text);
    EXPECT_EQ(kv::instrumentLink.port, 0x33C);
    EXPECT_EQ(kv::preferences.transDataFormat, 2) << "TRANS takes the data file type too";
    for (int d = 1; d <= 5; ++d) EXPECT_NEAR(kv::recordOf(kv::DeviceKind(d)).generatorFrequency, 12345.67, 1e-6) << d;
    // Writing again gives the same text only if every value came back.
    EXPECT_EQ(kv::definitionFileText(), text) << "every value came back";
}

TEST(DefinitionFile, EachLineFollowsItsReadRule)
{
    struct Case {
        int line; // 1-based
        std::string text;
        std::function<bool()> holds;
    } cases[] = {
        {1, std::string(60, 'D'), [] { return kv::defaultDirectory(1) == std::string(50, 'D'); }},
        {6, "4", [] { return kv::preferences.printerPort == 4; }},
        {6, "5", [] { return kv::preferences.printerPort == 1; }},
        {6, "x", [] { return kv::preferences.printerPort == 1; }},
        {7, "1", [] { return kv::instrumentLink.port == 0x3BC; }},
        {7, "3", [] { return kv::instrumentLink.port == 0x278; }},
        {7, "0", [] { return kv::instrumentLink.port == 0x378; }},
        {8, "2", [] { return kv::preferences.printerType == 2; }},
        {8, "3", [] { return kv::preferences.printerType == 3; }}, // DESKJET, as the simple menu's print keeps it
        {8, "4", [] { return kv::preferences.printerType == 1; }},
        {9, std::string(80, 'T'), [] { return kv::preferences.userTexts[0] == std::string(70, 'T'); }},
        {12, "2", [] { return kv::digitThickness() == 2; }},
        {12, "7", [] { return kv::digitThickness() == 6; }},
        {12, "1000", [] { return kv::digitThickness() == 6; }},
        {12, "", [] { return kv::digitThickness() == 6; }},
        {13, "2", [] { return kv::preferences.dataFileFormat == 2 && kv::preferences.transDataFormat == 2; }},
        {13, "3", [] { return kv::preferences.dataFileFormat == 1; }},
        {13, "two", [] { return kv::preferences.dataFileFormat == 1; }},
        {14, "30000000", [] { return double(kv::recordOf(kv::DeviceKind::Volt).generatorFrequency) == 25e6; }},
        {14, "0.001", [] { return std::abs(kv::recordOf(kv::DeviceKind::Live).generatorFrequency - 0.01) < 1e-9; }},
        {14, "fast", [] { return double(kv::recordOf(kv::DeviceKind::Live).generatorFrequency) == 1000.0; }},
        {15, "0", [] { return !kv::graphicsState.colourDisplay && kv::graphicsState.colourTable == kv::blackAndWhiteTable(); }},
        {15, "2", [] { return !kv::graphicsState.colourDisplay; }},
        {16, "15", [] { return kv::graphicsState.colourTable[0].colour == 15; }},
        {16, "16", [] { return kv::graphicsState.colourTable[0].colour == 10; }},
        {16, "-1", [] { return kv::graphicsState.colourTable[0].colour == 10; }},
        {17, "48", [] { return kv::graphicsState.colourTable[0].paletteOffset == 48; }},
        {17, "49", [] { return kv::graphicsState.colourTable[0].paletteOffset == 0; }},
        {26, "1", [] { return kv::instrumentLink.slowIo; }},
        {26, "yes", [] { return !kv::instrumentLink.slowIo; }},
        {27, "-40", [] { return kv::popups.slots[0].x == -40; }},
        {27, "x", [] { return kv::popups.slots[0].x == 20; }},
        {114, "99999", [] { return kv::popups.slots[43].y == 20; }},
        {115, "7", [] { return kv::preferences.dateFormat == 1; }},
        {115, "0", [] { return kv::preferences.dateFormat == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " \"" + c.text + "\"");
        FilesScreen s;
        // Colour 0 is set to 10 before the text is made, so a rejected colour line shows up as 10.
        kv::graphicsState.colourTable[0] = {10, 0};
        std::vector<std::string> lines = linesOf(kv::definitionFileText());
        // A file of known values: data file type 1, date format 1, the start-up colours.
        lines[size_t(c.line - 1)] = c.text;
        kv::readDefinitionFileText(joined(lines));
        EXPECT_TRUE(c.holds());
    }
}

TEST(DefinitionFile, MissingShortAndCorruptFiles)
{
    {
        SCOPED_TRACE("missing");
        FilesScreen s;
        s.makeDirectory("KV520");
        // With no KV520.DEF present, every default directory becomes the current directory,
        // C:\KV520\.
        kv::changeToDirectory("C:\\KV520");
        // Values set beforehand are replaced by the start-up values, not kept.
        kv::preferences.userTexts[1] = "OLD";
        kv::preferences.printerPort = 3;
        kv::loadStartupSettings();
        for (int d = 1; d <= 5; ++d) EXPECT_EQ(kv::defaultDirectory(d), "C:\\KV520\\") << d;
        EXPECT_EQ(kv::preferences.userTexts[1], "");
        EXPECT_EQ(kv::preferences.printerPort, 1);
        EXPECT_EQ(kv::preferences.printerType, 1);
        EXPECT_EQ(kv::digitThickness(), 6);
        EXPECT_TRUE(kv::instrumentLink.slowIo);
        EXPECT_EQ(kv::preferences.dateFormat, 1);
        EXPECT_EQ(kv::preferences.dataFileFormat, 1);
        EXPECT_EQ(kv::instrumentLink.port, 0x378);
        EXPECT_EQ(kv::popups.slots[5].x, 20);
        EXPECT_TRUE(kv::graphicsState.colourDisplay) << "the colours as the graphics set-up chose them";
        EXPECT_EQ(s.machine.video->paletteEntry(0), 10) << "and on the screen: LIGHT GREEN background";
        EXPECT_EQ(s.machine.video->paletteEntry(1), 1 + 16) << "channel 1 BLUE";
        EXPECT_EQ(kv::preferences.programDirectory, "");
    }
    {
        SCOPED_TRACE("short: three lines");
        FilesScreen s;
        // Three lines, the last without CR LF; it is still read, as directory 3.
        s.writeHostFile("KV520.DEF", "A\\\r\nB\\\r\nC\\");
        kv::preferences.printerPort = 3;
        // Slot 2 is moved away from its start-up position, so the check shows that a missing line
        // resets it to 20.
        kv::popups.slots[2] = {100, 100};
        kv::loadStartupSettings();
        EXPECT_EQ(kv::defaultDirectory(1), "A\\");
        EXPECT_EQ(kv::defaultDirectory(3), "C\\");
        EXPECT_EQ(kv::defaultDirectory(4), "") << "a missing line reads as empty";
        EXPECT_EQ(kv::preferences.printerPort, 3) << "a number without fallback stays";
        EXPECT_EQ(kv::digitThickness(), 6);
        EXPECT_EQ(kv::popups.slots[2].x, 20) << "a missing position line gives 20";
    }
    {
        SCOPED_TRACE("corrupt: binary bytes, a bare LF and an end-of-file mark");
        FilesScreen s;
        std::string junk;
        // 37 is odd, so (i × 37 + 11) mod 256 runs through all 256 byte values in every 256 steps;
        // the 3000 bytes hold each value many times.
        for (int i = 0; i < 3000; ++i) junk += char((i * 37 + 11) % 256);
        // The bare LF after X ends the first line, which is read as "X".
        s.writeHostFile("KV520.DEF", "X\n" + junk);
        kv::loadStartupSettings();
        EXPECT_EQ(kv::defaultDirectory(1), "X");
        // Whatever lines the bytes form, each value read stays within its range.
        EXPECT_LE(kv::defaultDirectory(2).size(), 50u);
        EXPECT_TRUE(kv::preferences.printerPort >= 1 && kv::preferences.printerPort <= 4);
        EXPECT_TRUE(kv::preferences.dataFileFormat == 1 || kv::preferences.dataFileFormat == 2);
        const double f = kv::recordOf(kv::DeviceKind::Live).generatorFrequency;
        EXPECT_TRUE(f >= 0.01 && f <= 25e6) << f;
        for (const kv::ColourSetting& c : kv::graphicsState.colourTable) {
            EXPECT_TRUE(c.colour >= 0 && c.colour <= 15);
            EXPECT_TRUE(c.paletteOffset >= 0 && c.paletteOffset <= 48);
        }
    }
}

TEST(DefinitionFile, ExitWritesItInTheProgramDirectoryAndStartUpReadsIt)
{
    FilesScreen s;
    s.makeDirectory("KV520");
    s.writeHostFile("KV520/KV520.EXE", kv::programFileImage());
    // The program runs from C:\KV520\KV520.EXE while the current directory is the drive root,
    // where the empty program directory makes the file go.
    s.machine.dos->setCommandLine("C:\\KV520\\KV520.EXE", {});
    setEverything();
    kv::preferences.programDirectory = "";
    kv::saveStartupSettings();
    EXPECT_EQ(s.hostText("KV520.DEF"), kv::definitionFileText()) << "an empty program directory is the current one";
    EXPECT_EQ(kvtest::scratchFilesIn(s.driveC), std::vector<std::string>{}) << "no scratch file is left";
    // The program's file names another program directory: the definition file is read from there.
    std::string image = kv::programFileImage();
    const std::string dir = "C:\\KV520\\";
    // Byte 10 of the program file takes the path's length, 9 for C:\KV520\, and the path follows
    // from byte 11.
    image[10] = char(dir.size());
    image.replace(11, dir.size(), dir);
    s.writeHostFile("KV520/KV520.EXE", image);
    // The definition file is moved, so only the named directory holds it.
    std::filesystem::rename(s.driveC / "KV520.DEF", s.driveC / "KV520" / "KV520.DEF");
    kv::settingsFiles = kv::SettingsFilesState{};
    kv::preferences = kv::Preferences{};
    kv::instrumentLink.port = 0x378;
    kv::loadStartupSettings();
    // The directory comes from the program file, and the values from the definition file found
    // there.
    EXPECT_EQ(kv::preferences.programDirectory, "C:\\KV520\\");
    EXPECT_EQ(kv::instrumentLink.port, 0x33C);
    EXPECT_EQ(kv::defaultDirectory(5), "C:\\DIR5\\");
}

TEST(DefinitionFile, ADirectoryOrALinkInItsPlaceIsLeftAsItIsAndTheReasonReturned)
{
    struct Case {
        const char* what;
        std::function<void(FilesScreen&)> make;
        std::string reason;
    } cases[] = {
        {"a directory", [](FilesScreen& s) { s.makeDirectory("KV520/KV520.DEF"); }, "KV520.DEF is a directory"},
        {"a link", [](FilesScreen& s) { std::filesystem::create_symlink("MINE.DEF", s.driveC / "KV520/KV520.DEF"); },
         "KV520.DEF is a link or a special file"},
        {"a read-only file", [](FilesScreen& s) {
             s.writeHostFile("KV520/KV520.DEF", "mine");
             std::filesystem::permissions(s.driveC / "KV520/KV520.DEF", std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
         },
         "KV520.DEF is read-only"},
        {"a missing directory", [](FilesScreen& s) { std::filesystem::remove(s.driveC / "KV520/MINE.DEF"); },
         "the directory C:\\KV520\\GONE\\ does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilesScreen s;
        // MINE.DEF is the link's target and must keep its text; the missing-directory case deletes
        // it.
        s.writeHostFile("KV520/MINE.DEF", "mine");
        c.make(s);
        // Only the missing-directory case points at GONE, chosen by its reason text.
        kv::preferences.programDirectory = c.reason.find("GONE") == std::string::npos ? "C:\\KV520\\" : "C:\\KV520\\GONE\\";
        // saveStartupSettings returns the reason as text, and an empty string once the file is
        // written.
        EXPECT_EQ(kv::saveStartupSettings(), c.reason);
        EXPECT_NE(kv::settingsFiles.lastIoResult, pc::kDosOk);
        EXPECT_EQ(kvtest::scratchFilesIn(s.driveC / "KV520"), std::vector<std::string>{}) << "no scratch file is left";
        // The link target is compared only where it still exists.
        if (s.hostExists("KV520/MINE.DEF")) {
            EXPECT_EQ(s.hostText("KV520/MINE.DEF"), "mine") << "a link is not written through";
        }
    }
    // With the directory present and nothing in the file's place, the write succeeds and returns
    // no reason.
    FilesScreen s;
    s.makeDirectory("KV520");
    kv::preferences.programDirectory = "C:\\KV520\\";
    EXPECT_EQ(kv::saveStartupSettings(), "") << "written";
    EXPECT_EQ(s.hostText("KV520/KV520.DEF"), kv::definitionFileText());
}

TEST(DefinitionFile, AScreenWithoutColoursWritesTheMonochromeTable)
{
    FilesScreen s;
    kv::graphicsState.colourAvailable = false;
    kv::graphicsState.colourDisplay = false;
    kv::saveStartupSettings();
    const std::vector<std::string> lines = linesOf(s.hostText("KV520.DEF"));
    ASSERT_EQ(lines.size(), 115u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 14, lines.begin() + 25),
              (std::vector<std::string>{"0", "10", "0", "0", "0", "1", "16", "4", "16", "14", "16"}));
}

} // namespace
