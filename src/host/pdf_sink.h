// Printed sheets as PDF: each print job one document, the printer's dots at their own size and place on an
// A4 or Letter page, the measurement page turned to be read across; and the "pdf:DIR" printer sink.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/printer_page.h"

namespace host {

enum class Paper { a4, letter };

// "a4" or "letter" (any case); nothing for another name.
std::optional<Paper> paperNamed(std::string name);
const char* paperName(Paper paper);
// The page's width and height in points (1/72 inch), upright.
void paperSizePoints(Paper paper, double& width, double& height);

// The paper the system is set up for, as libpaper finds it: $PAPERSIZE, else the file $PAPERCONF, else
// /etc/papersize, else the locale's paper height (LC_PAPER); Letter for letter-sized systems, A4 otherwise.
Paper systemPaper();

// One PDF document of the sheets of a job, one page each; empty when cairo cannot make it. Each dot is a
// filled rectangle of the printer's dot size at its place from the sheet's top left corner; a landscape
// sheet is turned so that its print reads across the page (the sheet's right edge at the top).
std::vector<uint8_t> pdfDocument(const std::vector<PaperPage>& sheets, Paper paper, const std::string& title);

// The printer sink "pdf:DIR": each print job becomes DIR/print-NNN.pdf, NNN the first number not used yet
// there, written when the job ends (the program closes the printer, or the sink ends with the run). The
// directory is made when the first job is written. announce: said once on standard error with the first
// document (the default printer tells the user where its prints go).
class PdfPrinter {
public:
    PdfPrinter(std::string directory, Paper paper, std::string announce = "");
    ~PdfPrinter();
    PdfPrinter(const PdfPrinter&) = delete;
    PdfPrinter& operator=(const PdfPrinter&) = delete;
    bool write(const uint8_t* bytes, size_t count);
    // Writes what the job printed as one document; false when it cannot be written. A job without ink
    // writes nothing.
    bool endJob();

private:
    std::string directory_;
    Paper paper_;
    std::string announce_;
    PrinterPaper paperInPrinter_{true};
    bool started_ = false; // bytes of the job under way arrived
};

} // namespace host
