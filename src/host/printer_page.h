// A printer as a picture: interprets the Epson 8-pin (ESC "L" bit images, line spacing, page length) and
// HP PCL raster (ESC "*t", "*r", "*b", "*p", "&l0H") streams a program sends, and plain text, and lays
// them onto pages of paper at 150 dots per inch, one picture per page. For users without such a printer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A dot the head put on the paper, in 1/5400 inch from the sheet's top left corner: the printer's own dot
// size and place, whatever resolution the picture of the sheet has.
struct PaperDot {
    int64_t x = 0, y = 0, width = 0, height = 0;
};

// One sheet: 1 = ink, 0 = paper, row by row.
struct PaperPage {
    int width = 0, height = 0;
    std::vector<uint8_t> dots;
    bool inked = false;     // something has been printed on it
    bool landscape = false; // the program's measurement page: its print runs along the paper feed, to be
                            // read with the sheet turned (the page start the program sends says so)
    std::vector<PaperDot> marks; // every dot as printed, when the paper keeps them
    bool ink(int x, int y) const { return dots[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

class PrinterPaper {
public:
    static constexpr int kDpi = 150;
    static constexpr int64_t kUnitsPerInch = 5400; // the unit of PaperDot
    // keepMarks: each sheet also keeps its dots as printed (PaperPage::marks), for a sink that draws them
    // at the printer's own resolution.
    explicit PrinterPaper(bool keepMarks = false);
    // Interprets the next bytes of the stream (a command may continue in the next call).
    void feed(const uint8_t* bytes, size_t count);
    // Pages ejected so far (form feed, PCL eject or reset, or a page run over).
    const std::vector<PaperPage>& finished() const { return finished_; }
    // The sheet in the printer now.
    const PaperPage& current() const { return page_; }
    // The end of a print job: the sheet in the printer is ejected when something is on it, and the sheets
    // of the job are handed over (finished() is empty afterwards).
    std::vector<PaperPage> endJob();

private:
    // Positions are kept in 1/5400 inch, a unit that 72, 120, 150, 216 and 300 dots per inch all divide.
    static constexpr int64_t kUnit = kUnitsPerInch;
    void byte(uint8_t b);
    void escape(uint8_t b);
    void pclParameter(uint8_t b);
    void pclCommand(char group, char letter, int64_t value);
    void eject();
    void newPage();
    void lineFeed(int64_t units);
    void dot(int64_t x, int64_t y, int64_t w, int64_t h);
    void text(uint8_t c);
    void epsonColumn(uint8_t column);
    void rasterByte(uint8_t b);

    bool keepMarks_ = false;
    std::vector<PaperPage> finished_;
    PaperPage page_;
    int64_t pageLength_ = 11 * kUnit;
    int64_t x_ = 0, y_ = 0;
    int64_t lineSpacing_ = kUnit / 6;
    // The command being read.
    enum class State { text, escape, epsonArgs, epsonImage, pclGroup, pclValue, pclData } state_ = State::text;
    uint8_t command_ = 0;
    std::vector<uint8_t> args_;
    size_t remaining_ = 0;      // bytes of image or raster data still to come
    int64_t imageDotWidth_ = kUnit / 120;
    char pclGroupChar_ = 0, pclPrefix_ = 0;
    std::string pclNumber_;
    // PCL raster graphics.
    int64_t rasterDot_ = kUnit / 75; // ESC "*t" resolution; 75 dpi until set
    bool rasterActive_ = false;
    int64_t rasterLeft_ = 0;
    size_t rasterColumn_ = 0;
};

// A printer sink "png:DIR": what is printed becomes DIR/page-NNN.png, one picture per sheet; the sheet in
// the printer is written as it grows (at most every half second, and when the sink ends), so the last
// page is there even without a form feed.
class PngPrinter {
public:
    explicit PngPrinter(std::string directory);
    ~PngPrinter();
    PngPrinter(const PngPrinter&) = delete;
    PngPrinter& operator=(const PngPrinter&) = delete;
    bool write(const uint8_t* bytes, size_t count);

private:
    bool writePage(const PaperPage& page, size_t number);
    bool flush(bool force);
    std::string directory_;
    PrinterPaper paper_;
    size_t written_ = 0;          // finished pages already written
    int64_t lastWriteMs_ = 0;
    bool dirty_ = false;
};

} // namespace host
