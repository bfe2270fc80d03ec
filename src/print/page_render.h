// The printed page: drawn again at printer resolution, in landscape, band by band. A band is one pass of
// the print head, 8 dots along the paper feed (bit 7 of a column byte first) by W + 1 columns across it;
// the time axis runs along the feed, the amplitude axis across it. Texts come from the font KV520.FNT.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

inline constexpr int kPageBands = 78;
inline constexpr int kBandBufferSize = 1201;
inline constexpr int kGlyphColumns = 11;   // a glyph: 11 columns across the head by 8 dots along the feed
inline constexpr int kFontRecords = 254;   // codes 0 ... 253
inline constexpr const char* kPrintFontName = "KV520.FNT";

// The printer types of the preferences; DESKJET prints the HP stream.
inline constexpr int kEpson = 1, kHpLaser = 2, kDeskJet = 3;
// The stream a printer type prints: kEpson or kHpLaser.
int printStream(int printerType);

// Columns of the page (the band numbers are the same for both printer types).
struct PageLayout {
    int lastColumn = 915;           // W
    int graticuleHeight = 576;      // H: the graticule spans columns 207 ... 207 + H
    int bandBase = 60;              // G: the graticule runs from band 9 to band G + 9
    int titleColumn = 798;          // device title, from band 27
    std::array<int, 3> userTextColumns{890, 865, 840}; // from band 3
    int dateColumn = 890, timeColumn = 865;             // from band 63
    int boxColumn = 855;            // the date/time box
    int caption1Column = 798, coupling1Column = 758;    // channel 1, from bands 3 and 7
    int caption2Column = 797, coupling2Column = 758;    // channel 2, from bands 68 and 71
    std::array<int, 3> commentColumns{60, 40, 20};      // from band 9
};

// Module state: the page being printed.
struct PageState {
    PageLayout layout;                       // set by setPageLayout
    std::array<uint8_t, kBandBufferSize> band{}; // the band being composed, one byte per column
    bool fontLoaded = false;                 // glyphs came from KV520.FNT; without it no characters are drawn
    std::vector<uint8_t> glyphs;             // 254 records of 11 column bytes
    std::array<std::array<int16_t, 482>, 2> offsets{}; // per channel: column offset from the centre, by row
    std::array<bool, 2> traceShown{};        // the channel's trace is on the page
    bool xyPlot = false;                     // the points are joined by straight lines (X-Y PLOT)
    std::vector<std::array<int16_t, 2>> xyPoints; // X-Y PLOT: row and column offset per screen column
    std::array<std::string, 3> comments;     // the current record's comment lines
};
extern PageState page;

// Sets the column layout of a printer type (3 prints as 2).
void setPageLayout(int printerType);
// Opens KV520.FNT in the program directory. When it cannot be opened the user is asked whether to print
// without characters: false when the print is to stop. A file shorter than its records leaves the
// missing glyphs blank.
bool openPrintFont();
void closePrintFont();
// The traces' column offsets from the screen's column tables and the page texts (preparePageTexts).
void preparePage();
// The band buffer with the two long edges of the page frame.
void clearBand();
// Composes band n (1 ... 78) in the band buffer: frame, graticule, traces, texts.
void renderBand(int n);

} // namespace kv
