// The printed page: frame and graticule of an empty page, texts one character per band with their
// clipping, a trace that jumps across the graticule, the missing or short font, and the page's byte
// stream to a print file for both printer types.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "model/record_access.h"
#include "print/hard_copy.h"
#include "print/page_render.h"
#include "print/page_texts.h"
#include "print_fixture.h"
#include "display/trace_render.h"
#include "support/test_pc.h"

namespace {

using kvtest::enter;

// All 78 bands of the current page, rendered.
std::vector<std::vector<uint8_t>> renderPage()
{
    std::vector<std::vector<uint8_t>> bands;
    for (int n = 1; n <= kv::kPageBands; ++n) {
        kv::clearBand();
        kv::renderBand(n);
        bands.emplace_back(kv::page.band.begin(), kv::page.band.begin() + kv::page.layout.lastColumn + 1);
    }
    return bands;
}

// A font whose every glyph is a solid block: the bands a text covers show where its characters went.
void solidFont()
{
    kv::page.glyphs.assign(size_t(kv::kFontRecords * kv::kGlyphColumns), 0xFF);
    kv::page.fontLoaded = true;
}

TEST(PrintedPage, AnEmptyPageHasTheFrameAndTheGraticuleWithItsDivisions)
{
    for (int type : {1, 2}) {
        kvtest::PrintScreenFixture f;
        kv::setPageLayout(type);
        const int W = kv::page.layout.lastColumn, H = kv::page.layout.graticuleHeight;
        EXPECT_EQ(W, type == 1 ? 915 : 1032);
        const auto bands = renderPage();
        // The frame: dot row 3 of band 1 and dot row 3 of band 78 across, columns 0 and W along.
        EXPECT_EQ(bands[0][0], 0x1F);
        EXPECT_EQ(bands[0][size_t(W / 2)], 0x10);
        EXPECT_EQ(bands[77][size_t(W)], 0xF0);
        for (int n = 2; n <= 77; ++n) {
            EXPECT_EQ(bands[size_t(n - 1)][0], 0xFF) << n;
            EXPECT_EQ(bands[size_t(n - 1)][size_t(W)], 0xFF) << n;
        }
        // Amplitude divisions every H/8 columns (dotted), time divisions every 6 bands (dots every 4 columns).
        const size_t inDivision = size_t(207 + 2 * H / 8), between = size_t(207 + H / 8 + 4);
        for (int n = 10; n <= 68; ++n) {
            EXPECT_EQ(bands[size_t(n - 1)][inDivision], 0x55) << n;
            EXPECT_EQ(bands[size_t(n - 1)][between], (n - 9) % 6 == 0 ? 0x10 : 0x00) << n;
            EXPECT_EQ(bands[size_t(n - 1)][207], 0xFF);
            EXPECT_EQ(bands[size_t(n - 1)][size_t(208 + H)], 0xFF);
        }
        EXPECT_EQ(bands[8][between], 0x30);
        EXPECT_EQ(bands[8][inDivision], 0x35);
        EXPECT_EQ(bands[68][between], 0x18);
        EXPECT_EQ(bands[68][inDivision], 0x58);
        // The date/time box: its side on bands 63 ... 77, its upper edge on band 61.
        EXPECT_EQ(bands[62][size_t(kv::page.layout.boxColumn)], 0xFF);
        EXPECT_EQ(bands[60][size_t(W - 1)], 0x01);
    }
}

TEST(PrintedPage, TextsRunOneCharacterPerBandAndStopAtTheLastBand)
{
    kvtest::PrintScreenFixture f;
    kv::setPageLayout(1);
    solidFont();
    kv::PageTexts& t = kv::pageTexts.texts;
    t.title = std::string(70, 'T');
    t.userTexts[0] = "AB D";
    const auto bands = renderPage();
    // The title from band 27: 52 of its 70 characters fit on the page.
    int titleBands = 0;
    for (int n = 1; n <= 78; ++n) titleBands += bands[size_t(n - 1)][798 + 5] == 0xFF;
    EXPECT_EQ(titleBands, 52);
    // The space leaves its band empty in the text's columns.
    const size_t user = 890 + 5;
    EXPECT_EQ(bands[2][user], 0xFF);
    EXPECT_EQ(bands[3][user], 0xFF);
    EXPECT_EQ(bands[4][user], 0x00);
    EXPECT_EQ(bands[5][user], 0xFF);
}

TEST(PrintedPage, ATraceJumpingAcrossTheGraticuleFillsTheColumnsBetween)
{
    kvtest::PrintScreenFixture f;
    f.device(2).channelMode = 1;
    kv::setPageLayout(1);
    kv::traceState.columns[kv::kLive1].fill(2048);
    // Bottom of the screen's trace area until column 100, top after it.
    for (int c = 0; c <= 500; ++c) kv::traceState.columns[kv::kLive1][size_t(c)] = int16_t(c < 100 ? 0 : 4095);
    kv::currentRecord().gain[1] = 1;
    kv::currentRecord().tracePosition[1] = 0;
    kv::preparePage();
    // Row 96 (0.96 x 100) is the first row on the top; row 95 joins bottom and top.
    const int centre = 207 + 576 / 2;
    EXPECT_EQ(kv::page.offsets[0][95], -288);
    EXPECT_EQ(kv::page.offsets[0][96], 288);
    const int band = 9 + (95 + 4) / 8;
    const uint8_t bit = uint8_t(0x80 >> ((95 + 4) % 8));
    kv::clearBand();
    kv::renderBand(band);
    for (int col = centre - 288; col <= centre + 288; ++col)
        ASSERT_TRUE(kv::page.band[size_t(col)] & bit) << col;
    // The row before stays at the bottom: nothing of it in the middle of the graticule.
    EXPECT_FALSE(kv::page.band[size_t(centre + 10)] & uint8_t(bit << 1));
}

TEST(PrintedPage, AShortFontLeavesTheMissingGlyphsBlankAndAMissingOneIsAskedAbout)
{
    kvtest::PrintScreenFixture f;
    kv::preferences.programDirectory = "C:\\";
    // Records 0 ... 65 only: "A" (65) is there, "B" (66) is not.
    std::ofstream(f.driveC / "KV520.FNT", std::ios::binary) << std::string(66 * 11, '\x7e');
    ASSERT_TRUE(kv::openPrintFont());
    EXPECT_EQ(kv::page.glyphs[65 * 11], 0x7E);
    EXPECT_EQ(kv::page.glyphs[66 * 11], 0x00);
    EXPECT_EQ(kv::page.glyphs.size(), 254u * 11);
    kv::closePrintFont();

    std::filesystem::remove(f.driveC / "KV520.FNT");
    bool go = true;
    f.drive({kvtest::down(1) + enter}, [&] { go = kv::openPrintFont(); });
    EXPECT_FALSE(go) << "no: the print stops";
    EXPECT_TRUE(f.drew("missing fontfile \"C:\\KV520.FNT\", continue ?"));
    f.drive({enter}, [&] { go = kv::openPrintFont(); });
    EXPECT_TRUE(go);
    EXPECT_FALSE(kv::page.fontLoaded) << "yes: the page has no characters";
}

// The page to a print file: the start sequence, 78 bands in the printer type's encoding, the end
// sequence, and exactly as many bytes as the disk-space check asks room for.
TEST(PrintedPage, APrintFileHoldsTheWholePageInThePrintersEncoding)
{
    for (int type : {1, 2}) {
        kvtest::PrintScreenFixture f;
        f.device(1);
        kv::preferences.printerType = int16_t(type);
        f.drive({}, [] { kv::printPageToFile("C:\\PAGE"); });
        std::ifstream in(f.driveC / "PAGE.PRN", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(bytes.size(), kv::pageBytes(type)) << type;
        if (type == 1) {
            const kvtest::EpsonStream e = kvtest::readEpson(bytes);
            ASSERT_EQ(e.images.size(), 78u);
            for (const std::string& image : e.images) EXPECT_EQ(image.size(), 916u);
            EXPECT_EQ(e.commands[0], std::string("\x1b" "C\0\x0c", 4));
            EXPECT_EQ(e.commands[2], "\x1b" "L\x94\x03");
            EXPECT_EQ(e.text.substr(e.text.size() - 2), "\r\f") << "CR and the form feed after the last band";
        } else {
            const kvtest::PclStream p = kvtest::readPcl(bytes);
            EXPECT_EQ(p.commands, (std::vector<std::string>{"\x1b*p125x350Y", "\x1b*t150R", "\x1b*r1A", "\x1b*rB", "\x1b&l0H"}));
            ASSERT_EQ(p.rows.size(), 78u * 16);
            // Every dot row twice; the band's first row holds bit 7 of the columns: the frame's edges.
            for (size_t r = 0; r < p.rows.size(); r += 2) EXPECT_EQ(p.rows[r], p.rows[r + 1]);
            EXPECT_EQ(uint8_t(p.rows[16][0]), 0x80) << "column 0 of band 2";
        }
    }
}

// Esc during a print file: the half page goes, an older file of the name stays as it was.
TEST(PrintedPage, EscDuringAPrintFileDeletesTheFileAndSaysSo)
{
    struct Case {
        const char* older; // the file there before, or none
        const char* message;
    } cases[] = {
        {nullptr, "PRINT STOPPED, C:\\PAGE.PRN DELETED"},
        {"an older page", "PRINT STOPPED, C:\\PAGE.PRN NOT WRITTEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        kvtest::PrintScreenFixture f;
        f.device(1);
        if (c.older) std::ofstream(f.driveC / "PAGE.PRN", std::ios::binary) << c.older;
        f.drive({kvtest::esc, enter}, [] { kv::printPageToFile("C:\\PAGE"); });
        if (c.older) {
            std::ifstream in(f.driveC / "PAGE.PRN", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), c.older);
        } else {
            EXPECT_FALSE(std::filesystem::exists(f.driveC / "PAGE.PRN"));
        }
        EXPECT_EQ(kvtest::scratchFilesIn(f.driveC), std::vector<std::string>{}) << "no scratch file is left";
        EXPECT_TRUE(f.drew(c.message));
    }
}

// A disk that fills up halfway through the page (here: a file-size limit) leaves no half page behind, and
// the user is told.
TEST(PrintedPage, AWriteErrorDuringAPrintFileDeletesTheFileAndSaysSo)
{
    kvtest::PrintScreenFixture f;
    f.device(1);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000; // less than the first band
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    f.drive({enter}, [] { kv::printPageToFile("C:\\PAGE"); });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(std::filesystem::exists(f.driveC / "PAGE.PRN"));
    EXPECT_TRUE(f.drew("WRITE ERROR, C:\\PAGE.PRN DELETED"));
}

} // namespace
