// The band renderer of a printed page: frame, graticule, traces and texts at printer resolution.
#include "print/page_render.h"

#include <algorithm>
#include <cmath>

#include "display/trace_render.h"
#include "files/file_io.h"
#include "model/preferences.h"
#include "model/record_access.h"
#include "model/shared_state.h"
#include "platform/dos.h"
#include "print/page_texts.h"
#include "screen/screen_layout.h"
#include "ui/dialogs.h"

namespace kv {

// The one page record: setPageLayout, openPrintFont and preparePage fill it before bands are
// composed, clearBand and renderBand reuse its band buffer for every band, and resetPrintLayer
// returns it to its defaults.
PageState page;

namespace {

constexpr int kGraticuleLeftColumn = 207; // the graticule's first column
// The graticule's first and last bands; trace rows reach them through bandOfRow, row 1 giving 9 +
// 5 / 8 = 9 and row 478 giving 9 + 482 / 8 = 69.
constexpr int kTopBand = 9, kBottomBand = 69;
constexpr int kLastRow = 478;             // trace rows 1 ... 478 are drawn
constexpr int kUserTextBand = 3;          // the user texts' first band
constexpr int kBoxEdgeBand = 61;          // the date/time box's upper edge

// Codes the font draws; the space and every other code leave the band untouched.
bool drawnCode(uint8_t c) { return (c >= 33 && c <= 125) || c == 171 || c == 172 || (c >= 224 && c <= 253); }

// Character k (1, 2, ...) of text lies on band first + k - 1, its glyph from column `column`.
void drawText(int n, int column, int first, std::string_view text)
{
    // Only one character of a text falls on each band, at index n - first: the title starts on
    // band 27, so band 29 draws its third character, and bands past its end draw nothing.
    const int k = n - first;
    if (k < 0 || k >= int(text.size()) || !page.fontLoaded) return;
    const uint8_t c = uint8_t(text[size_t(k)]);
    if (!drawnCode(c)) return;
    for (int i = 0; i < kGlyphColumns; ++i) {
        const int col = column + i;
        // Glyph bytes are ORed so that characters overlay lines already in the band; columns
        // outside the buffer are dropped, not written.
        if (col >= 0 && col < kBandBufferSize) page.band[size_t(col)] |= page.glyphs[size_t(c) * kGlyphColumns + size_t(i)];
    }
}

// Sets one bit in every column between two offsets, inclusive and in either order, clipped to 0
// ... lastColumn; a step from one row's offset to the next row's becomes a solid run, so steep
// trace edges stay joined.
void orRange(int from, int to, uint8_t bit)
{
    if (from > to) std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, page.layout.lastColumn);
    for (int col = from; col <= to; ++col) page.band[size_t(col)] |= bit;
}

// Band and bit of trace row k.
int bandOfRow(int k) { return kTopBand + (k + 4) / 8; }
// Band 9 holds rows -4 ... 3, so rows 1, 2 and 3 take bits 0x04, 0x02 and 0x01 of band 9; row 12
// gives 16 / 8 = 2 and 16 % 8 = 0, that is band 11, bit 0x80.
uint8_t bitOfRow(int k) { return uint8_t(0x80 >> ((k + 4) % 8)); }

// Whole bytes are assigned here, so this runs before traces and texts, which OR into the band.
// Bands 1 and 78 get the frame's short edges, band 9 the graticule's top edge, bands 10 ... 68 its
// inside and band 69 its bottom edge; other bands get nothing. Each long edge of the graticule is
// two columns wide.
void frameAndGraticule(int n)
{
    const PageLayout& l = page.layout;
    const int W = l.lastColumn, H = l.graticuleHeight, L = kGraticuleLeftColumn;
    auto& b = page.band;
    const auto edges = [&](uint8_t v) {
        for (int col : {L - 1, L, L + H, L + H + 1}) b[size_t(col)] = v;
    };
    const auto inside = [&](uint8_t division, uint8_t other) {
        // A division line across every H / 8 columns: with the kEpson H of 576 that is every 72
        // columns, 8 divisions.
        for (int col = L + 1; col <= L + H - 1; ++col) b[size_t(col)] = (col - L) % (H / 8) == 0 ? division : other;
    };
    if (n == 1 || n == kPageBands) {
        const uint8_t corner = n == 1 ? 0x1F : 0xF0;
        b[0] = corner;
        for (int col = 1; col < W; ++col) b[size_t(col)] = 0x10;
        b[size_t(W)] = corner;
        if (n == kPageBands) b[size_t(l.boxColumn)] = 0xF0;
    } else if (n == kTopBand) {
        edges(0x3F);
        inside(0x35, 0x30);
        // Each shown channel's marker sits at the column of its row 1 offset, on bit 0x08 of the
        // top band.
        if (!page.xyPlot)
            for (int ch = 0; ch < 2; ++ch)
                if (page.traceShown[size_t(ch)]) b[size_t(L + H / 2 + page.offsets[size_t(ch)][1])] |= 0x08;
    } else if (n > kTopBand && n < kBottomBand) {
        edges(0xFF);
        inside(0x55, 0x00);
        // Bands 15, 21, ... 63 get a dotted line across at every fourth column, skipping division
        // columns; with the top and bottom edges that splits the 480 rows into 10 divisions of 48.
        if ((n - kTopBand) % 6 == 0)
            for (int col = L + 1; col <= L + H - 1; ++col)
                if ((col - L) % 4 == 0 && (col - L) % (H / 8) != 0) b[size_t(col)] = 0x10;
    } else if (n == kBottomBand) {
        edges(0xF8);
        inside(0x58, 0x18);
    }
}

void traces(int n)
{
    // Only the graticule's bands carry traces; centre is its middle column, 207 + 288 = 495 for
    // the kEpson layout.
    if (n < kTopBand || n > kBottomBand) return;
    const int centre = kGraticuleLeftColumn + page.layout.graticuleHeight / 2;
    if (page.xyPlot) {
        // Straight lines between consecutive points, only the dots of this band.
        for (size_t i = 0; i + 1 < page.xyPoints.size(); ++i) {
            int r0 = page.xyPoints[i][0], c0 = page.xyPoints[i][1];
            const int r1 = page.xyPoints[i + 1][0], c1 = page.xyPoints[i + 1][1];
            // A segment whose two end bands both lie on one side of band n is skipped; any other
            // is walked whole and only its dots on band n are set.
            if (std::max(bandOfRow(r0), bandOfRow(r1)) < n || std::min(bandOfRow(r0), bandOfRow(r1)) > n) continue;
            // Bresenham's line between two points, row along the feed and column offset across it,
            // one dot per step.
            const int dr = std::abs(r1 - r0), dc = -std::abs(c1 - c0);
            const int sr = r0 < r1 ? 1 : -1, sc = c0 < c1 ? 1 : -1;
            int err = dr + dc;
            for (;;) {
                if (bandOfRow(r0) == n) orRange(centre + c0, centre + c0, bitOfRow(r0));
                if (r0 == r1 && c0 == c1) break;
                const int e2 = 2 * err;
                if (e2 >= dc) {
                    err += dc;
                    r0 += sr;
                }
                if (e2 <= dr) {
                    err += dr;
                    c0 += sc;
                }
            }
        }
        return;
    }
    // The rows of band n: for band 10 rows 4 ... 11, for band 9 only 1 ... 3, for band 69 only 476
    // ... 478.
    const int firstRow = std::max(1, 8 * (n - kTopBand) - 4), lastRow = std::min(kLastRow, 8 * (n - kTopBand) + 3);
    for (int ch = 0; ch < 2; ++ch) {
        if (!page.traceShown[size_t(ch)]) continue;
        const auto& p = page.offsets[size_t(ch)];
        // Each row is joined to the next row's offset, so offsets are read up to row 479.
        for (int k = firstRow; k <= lastRow; ++k) orRange(centre + p[size_t(k)], centre + p[size_t(k + 1)], bitOfRow(k));
    }
}

void texts(int n)
{
    const PageLayout& l = page.layout;
    const PageTexts& t = pageTexts.texts;
    const int H = l.graticuleHeight;
    drawText(n, l.titleColumn, 27, t.title);
    // A user text in the columns of the date/time box ends before the box's upper edge, so that neither
    // runs into the other; the third lies below the box and keeps its whole line.
    for (size_t i = 0; i < 3; ++i) {
        // With the kEpson columns, 890 + 11 and 865 + 11 pass column 854, so the first two user
        // texts are cut to 61 - 3 = 58 characters, ending on band 60; 840 + 11 does not, so the
        // third stays whole.
        const bool besideBox = l.userTextColumns[i] + kGlyphColumns > l.boxColumn - 1;
        const std::string_view text = t.userTexts[i];
        drawText(n, l.userTextColumns[i], kUserTextBand,
                 besideBox ? text.substr(0, size_t(kBoxEdgeBand - kUserTextBand)) : text);
    }
    drawText(n, l.dateColumn, 63, t.date);
    drawText(n, l.timeColumn, 63, t.time);
    // The box's vertical side as whole bytes on bands 63 ... 77; band 61 draws its upper edge on
    // bit 0x01, that band's last dot along the feed.
    if (n >= 63 && n <= 77) page.band[size_t(l.boxColumn)] = 0xFF;
    if (n == kBoxEdgeBand)
        for (int col = l.boxColumn - 1; col <= l.lastColumn - 1; ++col) page.band[size_t(col)] = 0x01;
    // Nine scale labels per channel, one per division line: column 202 is five columns before the
    // graticule's edge at 207, so each 11-column glyph straddles its line. Channel 1's labels
    // start on band 3, channel 2's on band 70.
    for (size_t w = 0; w < 9; ++w) drawText(n, 202 + H / 8 * int(w), 3, t.labels[0][w]);
    drawText(n, l.caption1Column, 3, t.captions[0]);
    drawText(n, l.coupling1Column, 7, t.couplings[0]);
    for (size_t w = 0; w < 9; ++w) drawText(n, 202 + H / 8 * int(w), 70, t.labels[1][w]);
    drawText(n, l.caption2Column, 68, t.captions[1]);
    drawText(n, l.coupling2Column, 71, t.couplings[1]);
    // The five info lines keep these columns for both printer types, 20 apart, from band 7.
    constexpr int kLineColumns[5] = {187, 167, 147, 127, 107};
    for (size_t i = 0; i < 5; ++i) drawText(n, kLineColumns[i], 7, t.lines[i]);
    for (size_t i = 0; i < 3; ++i) drawText(n, l.commentColumns[i], 9, page.comments[i]);
}

} // namespace

// Every type other than kEpson, DeskJet included, prints the HP stream.
int printStream(int printerType) { return printerType == kEpson ? kEpson : kHpLaser; }

void setPageLayout(int printerType)
{
    // kEpson takes the PageLayout defaults; the HP branch leaves bandBase as it is, so the band
    // numbers stay the same.
    if (printStream(printerType) == kEpson) {
        page.layout = PageLayout{};
        return;
    }
    PageLayout& l = page.layout;
    l.lastColumn = 1032;
    l.graticuleHeight = 704;
    l.titleColumn = 917;
    l.userTextColumns = {1007, 982, 957};
    l.dateColumn = 1007;
    l.timeColumn = 982;
    l.boxColumn = 972;
    l.caption1Column = 926;
    l.coupling1Column = 886;
    l.caption2Column = 925;
    l.coupling2Column = 886;
    l.commentColumns = {67, 47, 27};
}

bool openPrintFont()
{
    const std::string path = preferences.programDirectory + kPrintFontName;
    std::vector<uint8_t> bytes;
    const uint32_t size = uint32_t(kFontRecords * kGlyphColumns);
    // The glyphs are zeroed before reading, so a file shorter than 254 * 11 bytes leaves the rest
    // blank and bytes past that are not copied. On a read error the glyphs are emptied and
    // fontLoaded stays false, so drawText draws nothing; the result is then the user's answer.
    page.glyphs.assign(size_t(size), 0);
    page.fontLoaded = false;
    const uint16_t result = readWholeFile(path, 0xFFFF, bytes);
    if (result != pc::kDosOk) {
        page.glyphs.clear();
        return askYesNo(kDialogAt30x30, "missing fontfile \"" + path + "\", continue ?");
    }
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), size), page.glyphs.begin());
    page.fontLoaded = true;
    return true;
}

void closePrintFont()
{
    // From here drawText draws no characters until openPrintFont succeeds again.
    page.fontLoaded = false;
    page.glyphs.clear();
}

void preparePage()
{
    preparePageTexts();
    const DeviceRecord& r = currentRecord();
    const DeviceKind device = DeviceKind(shared.currentDevice);
    for (size_t i = 0; i < 3; ++i) page.comments[i] = r.commentLines[int(i) + 1].text();
    page.traceShown = {false, false};
    page.xyPlot = false;
    page.xyPoints.clear();
    // A device without traces keeps both traces off: its page holds only frame, graticule and
    // texts.
    if (!isTraceDevice(device)) return;

    const int H = page.layout.graticuleHeight;
    computeChannelScaling(r, device == DeviceKind::Spectrum);
    // Screen rows are scaled by H over the screen's height; onPage measures upward from the screen
    // centre and clamps to ±H / 2, so no trace leaves the graticule.
    const double toPage = double(H) / screenLayout.height;
    const auto onPage = [&](double screenRow) {
        const double above = (screenLayout.centre - screenRow) * toPage;
        return int16_t(std::clamp<long>(std::lround(above), -H / 2, H / 2));
    };
    const auto offset = [&](int channel, int value) { return onPage(sampleRow(channel, value)); };
    if (device == DeviceKind::Live && ChannelMode(r.channelMode) == ChannelMode::xyPlot) {
        page.xyPlot = true;
        const double g = r.gain[1];
        for (int c = 1; c <= kGraticuleColumns; ++c) {
            const double s1 = traceState.columns[kLive1][size_t(c)] - 2048.0;
            // Channel 1's sample sets the row along the feed, 2048 being the middle: sample 3072
            // at gain 1 gives 1024 * 480 / 4096 = 120, row 362; rows stay in 2 ... 482, and
            // channel 2 gives the column offset.
            const long row = std::clamp<long>(std::lround(s1 * 480.0 / 4096.0 * g) + 242, 2, 482);
            page.xyPoints.push_back({int16_t(row), offset(2, traceState.columns[kLive2][size_t(c)])});
        }
        return;
    }
    // ADD shows one trace, the two channels' rows added about the centre line; the page prints that trace
    // where channel 1's would lie.
    const bool sum = ChannelMode(r.channelMode) == ChannelMode::add;
    const auto sumOffset = [&](int column) {
        // Subtracting the centre once makes each channel's distance from the centre add, so the
        // sum stays about the centre line.
        return onPage(sampleRow(1, traceState.columns[0][size_t(column)]) +
                      sampleRow(2, traceState.columns[1][size_t(column)]) - screenLayout.centre);
    };
    for (int ch = 1; ch <= 2; ++ch) {
        if (!channelShown(r.channelMode, ch)) continue;
        page.traceShown[size_t(ch - 1)] = true;
        auto& p = page.offsets[size_t(ch - 1)];
        p.fill(0);
        // 500 screen columns onto 480 rows: every row takes the last column that lands on it.
        for (int c = 0; c <= kGraticuleColumns; ++c) {
            // Columns 12 and 13 give 11.52 and 12.48, both row 12, so column 13's offset is kept;
            // column 500 gives row 480.
            const long row = std::lround(0.96 * c);
            p[size_t(row)] = sum ? sumOffset(c) : offset(ch, traceState.columns[size_t(ch - 1)][size_t(c)]);
        }
        p[size_t(481)] = p[size_t(480)];
    }
}

void clearBand()
{
    // renderBand clears nothing itself, so each band is composed from this state.
    page.band.fill(0);
    page.band[0] = 0xFF;
    page.band[size_t(page.layout.lastColumn)] = 0xFF;
}

void renderBand(int n)
{
    // frameAndGraticule assigns whole bytes, so it must come first; traces and most texts then OR
    // onto it.
    frameAndGraticule(n);
    traces(n);
    texts(n);
}

} // namespace kv
