// Printer destinations and the port trace file.
#include "host/sinks.h"

#include <cinttypes>

namespace host {

PrinterOutput::~PrinterOutput()
{
    if (!file_) return;
    if (isPipe_) pclose(file_);
    else std::fclose(file_);
}

bool PrinterOutput::write(const uint8_t* bytes, size_t count)
{
    if (target_.rfind("pdf:", 0) == 0) {
        if (!pdf_) pdf_ = std::make_unique<PdfPrinter>(target_.substr(4), paper_, announce_);
        return pdf_->write(bytes, count);
    }
    if (target_ == "cups" || target_.rfind("cups:", 0) == 0) {
        if (!cups_) cups_ = std::make_unique<CupsPrinter>(target_.size() > 5 ? target_.substr(5) : "", paper_);
        return cups_->write(bytes, count);
    }
    if (target_.rfind("png:", 0) == 0) {
        if (!png_) png_ = std::make_unique<PngPrinter>(target_.substr(4));
        return png_->write(bytes, count);
    }
    if (!file_) {
        if (target_.rfind("file:", 0) == 0) {
            file_ = std::fopen(target_.c_str() + 5, "ab");
        } else if (target_.rfind("device:", 0) == 0) {
            file_ = std::fopen(target_.c_str() + 7, "wb");
        } else if (target_.rfind("command:", 0) == 0) {
            // The command is the user's own, from the host's command line.
            file_ = popen(target_.c_str() + 8, "w");
            isPipe_ = file_ != nullptr;
        }
        if (!file_) return false;
    }
    if (std::fwrite(bytes, 1, count, file_) != count) return false;
    return std::fflush(file_) == 0;
}

void PrinterOutput::endJob()
{
    if (pdf_) pdf_->endJob();
    if (cups_) cups_->endJob();
}

std::unique_ptr<PortTrace> PortTrace::open(const std::string& path, std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write port trace " + path;
        return nullptr;
    }
    return std::make_unique<PortTrace>(f);
}

PortTrace::~PortTrace() { std::fclose(file_); }

void PortTrace::record(const pc::PortAccess& a)
{
    std::fprintf(file_, "%" PRIu64 " %s %03X %02X\n", a.timeUs, a.isOut ? "out" : "in", a.port, a.value);
}

void PortTrace::mark(const std::string& text) { std::fprintf(file_, "# %s\n", text.c_str()); }

} // namespace host
