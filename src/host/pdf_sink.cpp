// PDF documents of printed sheets through cairo, the system's paper size, and the "pdf:" printer sink.
#include "host/pdf_sink.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <tuple>

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr double kPointsPerInch = 72;
constexpr double kPointsPerUnit = kPointsPerInch / double(PrinterPaper::kUnitsPerInch);

std::string firstWord(std::string text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_first_of(" \t\r\n", begin) - begin);
}

// The first line of a papersize file that is not a comment, as libpaper reads it.
std::string paperFromFile(const std::string& path)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const std::string word = firstWord(line);
        if (!word.empty() && word[0] != '#') return word;
    }
    return "";
}

// The dots of a sheet as runs: dots on one row of one height that touch or overlap become one rectangle,
// so that a page of bands is a few thousand rectangles, not a dot each.
std::vector<PaperDot> runsOf(std::vector<PaperDot> dots)
{
    std::sort(dots.begin(), dots.end(), [](const PaperDot& a, const PaperDot& b) {
        return std::tie(a.y, a.height, a.x) < std::tie(b.y, b.height, b.x);
    });
    std::vector<PaperDot> runs;
    for (const PaperDot& d : dots) {
        if (!runs.empty()) {
            PaperDot& last = runs.back();
            if (last.y == d.y && last.height == d.height && d.x <= last.x + last.width) {
                last.width = std::max(last.width, d.x + d.width - last.x);
                continue;
            }
        }
        runs.push_back(d);
    }
    return runs;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::optional<Paper> paperNamed(std::string name)
{
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (name == "a4") return Paper::a4;
    if (name == "letter") return Paper::letter;
    return std::nullopt;
}

const char* paperName(Paper paper) { return paper == Paper::a4 ? "a4" : "letter"; }

void paperSizePoints(Paper paper, double& width, double& height)
{
    switch (paper) {
    case Paper::a4:
        width = 210 / 25.4 * kPointsPerInch;
        height = 297 / 25.4 * kPointsPerInch;
        return;
    case Paper::letter:
        width = 8.5 * kPointsPerInch;
        height = 11 * kPointsPerInch;
        return;
    }
}

Paper systemPaper()
{
    std::string name;
    if (const char* size = std::getenv("PAPERSIZE"); size && *size) name = firstWord(size);
    else if (const char* conf = std::getenv("PAPERCONF"); conf && *conf) name = paperFromFile(conf);
    else name = paperFromFile("/etc/papersize");
    if (auto paper = paperNamed(name)) return *paper;
    if (!name.empty()) return Paper::a4; // another size: the nearer of the two the printer knows
#ifdef _NL_PAPER_HEIGHT
    // The locale's paper, in millimetres: 279 is Letter.
    const auto heightMm = reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT));
    if (heightMm == 279) return Paper::letter;
#endif
    return Paper::a4;
}

std::vector<uint8_t> pdfDocument(const std::vector<PaperPage>& sheets, Paper paper, const std::string& title)
{
    std::vector<uint8_t> bytes;
    double width = 0, height = 0;
    paperSizePoints(paper, width, height);
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "kv520");
    cairo_t* cr = cairo_create(surface);
    for (const PaperPage& sheet : sheets) {
        if (sheet.landscape) cairo_pdf_surface_set_size(surface, height, width);
        else cairo_pdf_surface_set_size(surface, width, height);
        cairo_identity_matrix(cr);
        if (sheet.landscape) {
            // Sheet (x, y) to page (y, width - x): the sheet's feed runs left to right, its right edge on top.
            cairo_matrix_t turn;
            cairo_matrix_init(&turn, 0, -1, 1, 0, 0, width);
            cairo_transform(cr, &turn);
        }
        cairo_scale(cr, kPointsPerUnit, kPointsPerUnit);
        for (const PaperDot& run : runsOf(sheet.marks))
            cairo_rectangle(cr, double(run.x), double(run.y), double(run.width), double(run.height));
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
        cairo_show_page(cr);
    }
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok || !finished) bytes.clear();
    return bytes;
}

PdfPrinter::PdfPrinter(std::string directory, Paper paper, std::string announce)
    : directory_(std::move(directory)), paper_(paper), announce_(std::move(announce))
{
}

PdfPrinter::~PdfPrinter() { endJob(); }

bool PdfPrinter::write(const uint8_t* bytes, size_t count)
{
    started_ = true;
    paperInPrinter_.feed(bytes, count);
    return true;
}

bool PdfPrinter::endJob()
{
    if (!started_) return true;
    started_ = false;
    const std::vector<PaperPage> sheets = paperInPrinter_.endJob();
    if (sheets.empty()) return true;
    std::error_code ec;
    fs::create_directories(directory_, ec);
    fs::path path;
    for (unsigned n = 1; path.empty() || fs::exists(path, ec); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "print-%03u.pdf", n);
        path = fs::path(directory_) / name;
    }
    const std::vector<uint8_t> document = pdfDocument(sheets, paper_, path.stem().string());
    // Written beside its place and renamed there, so that a viewer never opens half a document.
    const fs::path scratch = fs::path(directory_) / ("." + path.filename().string() + ".part");
    bool ok = !document.empty();
    if (ok) {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(document.data()), std::streamsize(document.size()));
        out.close();
        ok = bool(out);
        if (ok) fs::rename(scratch, path, ec);
        ok = ok && !ec;
        if (!ok) fs::remove(scratch, ec);
    }
    if (!ok) {
        std::cerr << "kv520: the print cannot be written as " << path.string() << "\n";
        return false;
    }
    if (!announce_.empty()) {
        std::cerr << "kv520: " << announce_ << "\n";
        announce_.clear();
    }
    return true;
}

} // namespace host
