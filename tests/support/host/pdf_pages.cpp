// pdftoppm and pdfinfo, run on a document, read back.
#include "support/host/pdf_pages.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kvtest {

namespace {

// Wraps text in single quotes for the shell, so a path with spaces passes as one argument.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Runs command through popen, gathers all it writes to stdout and leaves pclose's status in
// status; when the pipe cannot be opened, status is -1 and the output empty.
std::string commandOutput(const std::string& command, int& status)
{
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    // Reads in 4096-byte chunks until fread returns 0, so output of any length is kept whole.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

} // namespace

std::optional<RenderedPage> renderPdfPage(const std::string& pdf, int page, int dotsPerInch)
{
    // mkdtemp fills in XXXXXX in place, so tmpl then names the directory that receives the picture
    // and is removed at the end.
    char tmpl[] = "/tmp/kv520-pdfpage-XXXXXX";
    if (!mkdtemp(tmpl)) return std::nullopt;
    const std::string base = std::string(tmpl) + "/page";
    // -singlefile makes pdftoppm write base.pgm with no page number in the name; -gray gives one
    // byte a pixel; the two -aa options turn smoothing off, which ink's cut at 128 relies on.
    const std::string command = "pdftoppm -gray -aa no -aaVector no -r " + std::to_string(dotsPerInch) + " -f " +
                                std::to_string(page) + " -l " + std::to_string(page) + " -singlefile " + quoted(pdf) +
                                " " + quoted(base) + " 2>/dev/null";
    int status = 0;
    commandOutput(command, status);
    std::ifstream in(base + ".pgm", std::ios::binary);
    std::optional<RenderedPage> result;
    std::string magic;
    int maxValue = 0;
    RenderedPage p;
    // Only a binary grey PGM ("P5") with maximum 255, one byte a pixel, is accepted; otherwise, or
    // when pdftoppm failed, the result stays empty.
    if (status == 0 && in >> magic >> p.width >> p.height >> maxValue && magic == "P5" && maxValue == 255) {
        // Skips the single whitespace byte that ends the PGM header before the pixels begin.
        in.get();
        p.grey.resize(size_t(p.width) * size_t(p.height));
        // A file shorter than width times height leaves the result empty rather than a page half
        // filled.
        if (in.read(reinterpret_cast<char*>(p.grey.data()), std::streamsize(p.grey.size()))) result = std::move(p);
    }
    std::error_code ec;
    // The directory is removed on every path, success or not; errors go into ec and are ignored.
    std::filesystem::remove_all(tmpl, ec);
    return result;
}

// -l 9999 makes pdfinfo print a size line for each page up to 9999, which the pageSizes loop
// collects.
std::optional<PdfInfo> pdfInfo(const std::string& pdf)
{
    int status = 0;
    const std::string out = commandOutput("pdfinfo -l 9999 " + quoted(pdf) + " 2>/dev/null", status);
    if (status != 0) return std::nullopt;
    PdfInfo info;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // value is the text after the line's first colon with leading spaces dropped, or "" when
        // nothing follows: "Pages:          3" gives "3".
        const auto value = [&line] {
            const size_t colon = line.find(':');
            const size_t start = line.find_first_not_of(' ', colon + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        };
        // rfind(prefix, 0) == 0 tests for a prefix; "Page    1 size: 595.276 x 841.89 pts (A4)"
        // adds "595.276 x 841.89 pts (A4)", since its first colon follows "size".
        if (line.rfind("Pages:", 0) == 0) info.pages = std::atoi(value().c_str());
        else if (line.rfind("Title:", 0) == 0) info.title = value();
        else if (line.rfind("Page ", 0) == 0 && line.find(" size:") != std::string::npos) info.pageSizes.push_back(value());
    }
    return info;
}

} // namespace kvtest

namespace kvtest {

std::vector<PrintedDot> decodePrintJob(const std::string& s)
{
    std::vector<PrintedDot> dots;
    // Positions are inches, x across and y down; the spacing starts at 1/6 inch and the raster dot
    // at 1/75 inch until ESC "*t" sets one.
    double x = 0, y = 0, lineSpacing = 1.0 / 6, rasterDot = 1.0 / 75, rasterLeft = 0;
    bool ejected = false;
    // byte gives 0 past the end, so a command cut short reads zeros instead of leaving the string.
    const auto byte = [&s](size_t i) { return i < s.size() ? uint8_t(s[i]) : uint8_t(0); };
    for (size_t i = 0; i < s.size() && !ejected;) {
        const uint8_t b = byte(i);
        // Plain bytes: CR returns x to 0, LF adds the current spacing to y, FF ends the sheet,
        // printable characters move x; other control bytes are skipped.
        if (b != 0x1B) {
            if (b == '\r') x = 0;
            else if (b == '\n') y += lineSpacing;
            else if (b == '\f') ejected = true;
            else if (b >= 0x20) x += 0.1; // ten characters an inch
            ++i;
            continue;
        }
        const uint8_t c = byte(i + 1);
        // ESC "C" 0 n takes four bytes, ESC "C" n three; a form length set before any dot puts y
        // back to 0, the top of the new form.
        if (c == 'C') {
            if (byte(i + 2) == 0) {
                i += 4;
                if (dots.empty()) y = 0;
            } else {
                i += 3;
            }
        } else if (c == '3') {
            // ESC "3" n sets the spacing to n/216 inch: n = 24 gives 1/9 inch.
            lineSpacing = byte(i + 2) / 216.0;
            i += 3;
        } else if (c == '2' || c == '@') {
            lineSpacing = 1.0 / 6;
            i += 2;
        } else if (c == 'L' || c == 'K') {
            // The column count comes low byte first: 0x90 0x01 gives 400. In each column bit 0x80
            // is the top pin and each pin lies 1/72 inch below the one before.
            const size_t n = size_t(byte(i + 2)) | size_t(byte(i + 3)) << 8;
            const double width = c == 'L' ? 1.0 / 120 : 1.0 / 60;
            for (size_t k = 0; k < n; ++k) {
                const uint8_t column = byte(i + 4 + k);
                for (int pin = 0; pin < 8; ++pin)
                    if (column & (0x80 >> pin)) dots.push_back({x, y + pin / 72.0, width, 1.0 / 72});
                x += width;
            }
            // Steps over ESC, the command letter, the two count bytes and the n column bytes.
            i += 4 + n;
        } else if (c == 'E') {
            // ESC "E" ends the sheet only once dots exist, so a reset at the job's start does not
            // stop the decode.
            if (!dots.empty()) ejected = true;
            i += 2;
        } else if (c >= '!' && c <= '/') {
            // PCL: ESC, parameter character, group character, then values each ended by a letter (upper
            // case ends the command), raster data after "W".
            const char group = char(byte(i + 2));
            size_t j = i + 3;
            // Each pass reads one value (digits, sign, point) and the letter after it; a
            // lower-case letter means another value follows in the same command.
            for (bool more = true; more && j < s.size();) {
                size_t k = j;
                while (k < s.size() && (std::isdigit(byte(k)) || byte(k) == '-' || byte(k) == '+' || byte(k) == '.')) ++k;
                const double value = k > j ? std::atof(s.substr(j, k - j).c_str()) : 0;
                // toupper lets a lower-case letter select the same action as its upper-case one.
                const char letter = char(std::toupper(byte(k)));
                more = byte(k) >= 'a' && byte(k) <= 'z';
                j = k + 1;
                // "*t300R" gives dots of 1/300 inch; "*r1A" starts rows at the current x, any
                // other "*rA" at 0; "*p600X" puts x at 2 inches.
                if (c == '*' && group == 't' && letter == 'R' && value > 0) rasterDot = 1 / value;
                else if (c == '*' && group == 'r' && letter == 'A') rasterLeft = value == 1 ? x : 0;
                else if (c == '*' && group == 'p' && letter == 'X') x = value / 300;
                else if (c == '*' && group == 'p' && letter == 'Y') y = value / 300;
                else if (c == '&' && group == 'l' && letter == 'H' && value == 0) ejected = true;
                else if (c == '*' && group == 'b' && letter == 'W') {
                    // "*b nW": the next n bytes are one row, leftmost dot in bit 0x80, each set
                    // bit a square dot; the row then moves y down one dot.
                    const size_t n = size_t(value);
                    for (size_t k2 = 0; k2 < n; ++k2)
                        for (int bit = 0; bit < 8; ++bit)
                            if (byte(j + k2) & (0x80 >> bit))
                                dots.push_back({rasterLeft + double(k2 * 8 + size_t(bit)) * rasterDot, y, rasterDot, rasterDot});
                    y += rasterDot;
                    // Steps over the row's data, so parsing resumes at the next value.
                    j += n;
                }
            }
            i = j;
        } else {
            // Any other escape is taken as two bytes.
            i += 2;
        }
    }
    return dots;
}

DotComparison compareDots(const RenderedPage& page, const std::vector<PrintedDot>& dots, double paperWidthInches,
                          bool landscape, int dpi)
{
    // Sheet inches to page pixels.
    const auto toPage = [&](double x, double y, double& px, double& py) {
        // Turned, the sheet's y becomes the page's x and its distance from the right edge the
        // page's y: paper 8.5 inches at 100 dpi puts x 0.5, y 1 at (100, 800).
        if (landscape) {
            px = y * dpi;
            py = (paperWidthInches - x) * dpi;
        } else {
            px = x * dpi;
            py = y * dpi;
        }
    };
    DotComparison result;
    std::vector<uint8_t> covered(page.grey.size(), 0);
    for (const PrintedDot& d : dots) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, cx = 0, cy = 0;
        toPage(d.x, d.y, x0, y0);
        toPage(d.x + d.width, d.y + d.height, x1, y1);
        toPage(d.x + d.width / 2, d.y + d.height / 2, cx, cy);
        // The centre pixel is truncated; a centre off the page counts as missing.
        const int px = int(cx), py = int(cy);
        ++result.dots;
        if (px < 0 || py < 0 || px >= page.width || py >= page.height || !page.ink(px, py)) ++result.missing;
        // The pixels the dot touches, its far edges included: a renderer may fill those along its edges
        // (poppler fills the pixel a right or bottom edge falls on).
        // A document's numbers are decimals of a point: an edge on a pixel boundary may lie a hair either side.
        constexpr double kRounding = 0.02;
        // An edge at exactly 12.0 pixels gives floor(11.98) = 11 and floor(12.02) = 12, so pixels
        // on both sides count as covered: a dot from 10.0 to 12.0 covers columns 9 to 12.
        const int left = int(std::floor(std::min(x0, x1) - kRounding)), right = int(std::floor(std::max(x0, x1) + kRounding));
        const int top = int(std::floor(std::min(y0, y1) - kRounding)), bottom = int(std::floor(std::max(y0, y1) + kRounding));
        // The box is clamped to the page before it is marked.
        for (int yy = std::max(0, top); yy <= std::min(page.height - 1, bottom); ++yy)
            for (int xx = std::max(0, left); xx <= std::min(page.width - 1, right); ++xx) covered[size_t(yy) * size_t(page.width) + size_t(xx)] = 1;
    }
    // Extra counts inked pixels that no dot's box marked.
    for (int yy = 0; yy < page.height; ++yy)
        for (int xx = 0; xx < page.width; ++xx)
            result.extra += page.ink(xx, yy) && !covered[size_t(yy) * size_t(page.width) + size_t(xx)];
    return result;
}

} // namespace kvtest
