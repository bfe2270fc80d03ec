// PDF documents as a reader sees them: pdfinfo's page sizes and pdftoppm's pictures of the pages
// (poppler-utils), for tests of what the printer sinks write.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvtest {

// A page drawn by pdftoppm in grey without smoothing: 0 black ... 255 white.
struct RenderedPage {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
    bool ink(int x, int y) const { return grey[size_t(y) * size_t(width) + size_t(x)] < 128; }
};

// Page n (from 1) of the document at dotsPerInch, or nothing when pdftoppm cannot draw it.
std::optional<RenderedPage> renderPdfPage(const std::string& pdf, int page, int dotsPerInch);

// What pdfinfo says: the number of pages and each page's size in points ("595.276 x 841.89 pts (A4)").
struct PdfInfo {
    int pages = 0;
    std::vector<std::string> pageSizes; // pdfinfo -l: the text after "Page N size:"
    std::string title;
};
std::optional<PdfInfo> pdfInfo(const std::string& pdf);

} // namespace kvtest

namespace kvtest {

// A dot a printer put on the sheet, in inches from the sheet's top left corner.
struct PrintedDot {
    double x = 0, y = 0, width = 0, height = 0;
};

// The dots of the first sheet of a print job as the program sends it, read the way the printers' manuals
// describe their streams: Epson ESC "C" (a new form, its top here), ESC "3", ESC "2", ESC "L" bit images
// (120 columns an inch, 8 pins 1/72 inch apart), CR, LF, FF; HP ESC "*t" resolution, ESC "*p" cursor in
// 1/300 inch, ESC "*r" raster start and end, ESC "*b" rows, ESC "&l0H" and ESC "E" ejects. Text characters
// only move the head (a job whose texts are all blank has no other ink).
std::vector<PrintedDot> decodePrintJob(const std::string& stream);

// How a rendered page differs from the dots: dots whose centre pixel is white, and black pixels that touch no
// dot. landscape: the sheet is turned, its feed running left to right and its
// right edge (paperWidthInches) at the top.
struct DotComparison {
    int missing = 0;
    int extra = 0;
    int dots = 0;
};
DotComparison compareDots(const RenderedPage& page, const std::vector<PrintedDot>& dots, double paperWidthInches,
                          bool landscape, int dotsPerInch);

} // namespace kvtest
