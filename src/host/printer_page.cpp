// The picture printer: Epson and HP PCL streams onto sheets of paper, and the "png:" sink.
#include "host/printer_page.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "host/png.h"
#include "platform/font8x8.h"
#include "platform/video.h"

namespace host {

namespace {
constexpr uint8_t kEsc = 0x1B;
constexpr double kPaperWidthInches = 8.5;
constexpr uint8_t kPageFormInches = 12; // the form length the program's measurement page asks for
} // namespace

// page_ gets its full-size blank dot array before any byte arrives.
PrinterPaper::PrinterPaper(bool keepMarks) : keepMarks_(keepMarks) { newPage(); }

std::vector<PaperPage> PrinterPaper::endJob()
{
    // std::exchange hands the sheets over and leaves finished_ empty.
    if (page_.inked) eject();
    return std::exchange(finished_, {});
}

void PrinterPaper::newPage()
{
    page_ = PaperPage{};
    page_.width = int(kPaperWidthInches * kDpi);
    // Example: 8.5 × 150 gives 1275 columns; an 11-inch length of 59,400 units gives 1650 rows.
    page_.height = int(pageLength_ * kDpi / kUnit);
    page_.dots.assign(size_t(page_.width) * size_t(page_.height), 0);
    // pageLength_, line spacing and the parser state carry over to the new sheet.
    x_ = y_ = 0;
}

void PrinterPaper::eject()
{
    // An uninked sheet is dropped, so a form feed on a blank sheet yields no page.
    if (page_.inked) finished_.push_back(std::move(page_));
    newPage();
}

void PrinterPaper::lineFeed(int64_t units)
{
    y_ += units;
    // Running past the length ejects; y_ restarts at 0 and drops the overshoot.
    if (y_ >= pageLength_) eject();
}

void PrinterPaper::dot(int64_t x, int64_t y, int64_t w, int64_t h)
{
    // Units become pixels by × 150 / 5400. Example: x 1000, w 45 gives x0 27 and x1 max(28, 29) =
    // 29; every dot covers at least one pixel, clipped to the sheet.
    const int x0 = int(x * kDpi / kUnit), y0 = int(y * kDpi / kUnit);
    const int x1 = std::max(x0 + 1, int((x + w) * kDpi / kUnit)), y1 = std::max(y0 + 1, int((y + h) * kDpi / kUnit));
    for (int py = std::max(0, y0); py < std::min(y1, page_.height); ++py)
        for (int px = std::max(0, x0); px < std::min(x1, page_.width); ++px)
            page_.dots[size_t(py) * size_t(page_.width) + size_t(px)] = 1;
    // Marks are kept unclipped, at their printed size.
    if (keepMarks_) page_.marks.push_back({x, y, w, h});
    page_.inked = true;
}

// Characters in 10 per inch cells, one line high, with the screen's 8 x 8 glyphs.
void PrinterPaper::text(uint8_t c)
{
    // A cell is 540 units wide and at most 900 high, so each glyph pixel is 67 × 112 units.
    const int64_t cellWidth = kUnit / 10, cellHeight = std::min<int64_t>(lineSpacing_, kUnit / 6);
    if (c != ' ') {
        const auto& glyph = pc::font8x8[c];
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k)
                if (glyph[size_t(r)] & (0x80 >> k)) dot(x_ + k * cellWidth / 8, y_ + r * cellHeight / 8, cellWidth / 8, cellHeight / 8);
    }
    x_ += cellWidth;
}

void PrinterPaper::epsonColumn(uint8_t column)
{
    // rowHeight is 75 units; bit 7 is the top pin.
    const int64_t rowHeight = kUnit / 72; // the 8 pins lie 1/72 inch apart
    for (int k = 0; k < 8; ++k)
        if (column & (0x80 >> k)) dot(x_, y_ + k * rowHeight, imageDotWidth_, rowHeight);
    x_ += imageDotWidth_;
}

void PrinterPaper::rasterByte(uint8_t b)
{
    for (int k = 0; k < 8; ++k)
        if (b & (0x80 >> k)) dot(rasterLeft_ + int64_t(rasterColumn_ * 8 + size_t(k)) * rasterDot_, y_, rasterDot_, rasterDot_);
    ++rasterColumn_;
}

void PrinterPaper::feed(const uint8_t* bytes, size_t count)
{
    // The parser state lives in members, so a command split across calls resumes where it stopped.
    for (size_t i = 0; i < count; ++i) byte(bytes[i]);
}

void PrinterPaper::byte(uint8_t b)
{
    switch (state_) {
    case State::text:
        // Other bytes below 0x20 are ignored.
        if (b == kEsc) state_ = State::escape;
        else if (b == '\r') x_ = 0;
        else if (b == '\n') lineFeed(lineSpacing_);
        else if (b == '\f') eject();
        else if (b >= 0x20) text(b);
        return;
    case State::escape: escape(b); return;
    case State::epsonArgs:
        args_.push_back(b);
        // A zero first byte means "inches follow". Example: 66 lines at 900 units gives 59,400 =
        // 11 inches.
        if (command_ == 'C' && args_.size() == 1 && b != 0) { // page length in lines
            pageLength_ = std::max<int64_t>(1, b) * lineSpacing_;
            state_ = State::text;
        } else if (command_ == 'C' && args_.size() == 2) { // ESC "C" 0 n: page length in inches
            pageLength_ = std::max<int64_t>(1, b) * kUnit;
            // A blank sheet is made anew so its dot array takes the new length.
            if (!page_.inked) newPage();
            // The measurement page starts on a 12-inch form; a screen copy keeps the 11-inch one.
            if (!page_.inked && b == kPageFormInches) page_.landscape = true;
            state_ = State::text;
        } else if (command_ == '3') {
            // Example: n 36 gives 900 units = 1/6 inch.
            lineSpacing_ = int64_t(b) * kUnit / 216;
            state_ = State::text;
        } else if ((command_ == 'L' || command_ == 'K') && args_.size() == 2) {
            // The count is little-endian: 0x40 0x01 gives 320 columns, each 45 units ("L") or 90
            // units ("K").
            remaining_ = size_t(args_[0]) | size_t(args_[1]) << 8;
            imageDotWidth_ = command_ == 'L' ? kUnit / 120 : kUnit / 60;
            state_ = remaining_ > 0 ? State::epsonImage : State::text;
        }
        return;
    case State::epsonImage:
        epsonColumn(b);
        // x_ stays after the last column, so a following image continues to its right.
        if (--remaining_ == 0) state_ = State::text;
        return;
    case State::pclGroup:
        pclGroupChar_ = char(b);
        pclNumber_.clear();
        state_ = State::pclValue;
        return;
    case State::pclValue: pclParameter(b); return;
    case State::pclData:
        rasterByte(b);
        if (--remaining_ == 0) {
            // A finished raster row moves down one raster dot.
            y_ += rasterDot_;
            state_ = State::text;
        }
        return;
    }
}

void PrinterPaper::escape(uint8_t b)
{
    // The state falls back to text, so an unknown ESC x consumes just two bytes.
    args_.clear();
    command_ = b;
    state_ = State::text;
    switch (b) {
    case '2': lineSpacing_ = kUnit / 6; return;
    case '3':
    case 'C':
    case 'L':
    case 'K': state_ = State::epsonArgs; return;
    case '@': lineSpacing_ = kUnit / 6; return;
    case 'E': // PCL reset: the sheet is ejected
        eject();
        lineSpacing_ = kUnit / 6;
        rasterActive_ = false;
        return;
    default:
        if (b >= '!' && b <= '/') { // a PCL parameterised command: ESC, prefix, group, value, letter ...
            pclPrefix_ = char(b);
            state_ = State::pclGroup;
        }
        return;
    }
}

void PrinterPaper::pclParameter(uint8_t b)
{
    if ((b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.') {
        pclNumber_ += char(b);
        return;
    }
    const int64_t value = pclNumber_.empty() ? 0 : std::atoll(pclNumber_.c_str());
    pclNumber_.clear();
    // An uppercase letter ends the command; a lowercase one chains another parameter in the same
    // group, uppercased. For example, ESC * p 300x 600Y sets X, then Y.
    const bool last = b >= 'A' && b <= 'Z';
    const char letter = char(last ? b : b - 'a' + 'A');
    state_ = last ? State::text : State::pclValue;
    pclCommand(pclGroupChar_, letter, value);
}

void PrinterPaper::pclCommand(char group, char letter, int64_t value)
{
    // Example: 300 dpi gives 18 units per raster dot.
    if (pclPrefix_ == '*' && group == 't' && letter == 'R' && value > 0) rasterDot_ = kUnit / value;
    else if (pclPrefix_ == '*' && group == 'r' && letter == 'A') {
        rasterActive_ = true;
        // *r1A starts rows at the current x; any other value starts them at the left edge.
        rasterLeft_ = value == 1 ? x_ : 0;
    } else if (pclPrefix_ == '*' && group == 'r' && (letter == 'B' || letter == 'C')) {
        rasterActive_ = false;
    } else if (pclPrefix_ == '*' && group == 'b' && letter == 'W') {
        // A negative count becomes 0; a zero-byte row only advances y_.
        remaining_ = size_t(std::max<int64_t>(0, value));
        rasterColumn_ = 0;
        if (!rasterActive_) { // raster data outside raster graphics starts it at the left margin
            rasterActive_ = true;
            rasterLeft_ = 0;
        }
        if (remaining_ > 0) state_ = State::pclData;
        else y_ += rasterDot_;
    } else if (pclPrefix_ == '*' && group == 'p' && letter == 'X') {
        // Units of 1/300 inch: 300 gives 5400, one inch.
        x_ = value * kUnit / 300;
    } else if (pclPrefix_ == '*' && group == 'p' && letter == 'Y') {
        y_ = value * kUnit / 300;
        // Only the measurement page places its print before anything is on the sheet.
        if (!page_.inked) page_.landscape = true;
    } else if (pclPrefix_ == '&' && group == 'l' && letter == 'H' && value == 0) {
        eject();
    }
}

PngPrinter::PngPrinter(std::string directory) : directory_(std::move(directory)) {}

PngPrinter::~PngPrinter() { flush(true); }

bool PngPrinter::writePage(const PaperPage& page, size_t number)
{
    std::error_code ec;
    // A failure to make the directory is ignored here; writePng then fails instead.
    std::filesystem::create_directories(directory_, ec);
    std::vector<uint32_t> pixels(page.dots.size());
    const uint32_t paper = pc::packRgba(255, 255, 255), ink = pc::packRgba(0, 0, 0);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = page.dots[i] ? ink : paper;
    char name[32];
    std::snprintf(name, sizeof name, "/page-%03zu.png", number);
    return writePng(directory_ + name, page.width, page.height, pixels);
}

bool PngPrinter::flush(bool force)
{
    bool ok = true;
    const auto& done = paper_.finished();
    // Every finished page is tried even after one fails; written_ keeps them from being written
    // twice.
    for (; written_ < done.size(); ++written_) ok = writePage(done[written_], written_ + 1) && ok;
    const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch()).count();
    // The growing sheet takes the number it will keep when finished, so later writes overwrite it.
    // Writes are at most every 500 ms unless forced, as the destructor does.
    if (dirty_ && paper_.current().inked && (force || nowMs - lastWriteMs_ >= 500)) {
        ok = writePage(paper_.current(), written_ + 1) && ok;
        lastWriteMs_ = nowMs;
        dirty_ = false;
    }
    return ok;
}

bool PngPrinter::write(const uint8_t* bytes, size_t count)
{
    paper_.feed(bytes, count);
    // dirty_ marks bytes that the current sheet's file does not show yet.
    dirty_ = true;
    return flush(false);
}

} // namespace host
