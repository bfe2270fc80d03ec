// The printer sink "cups[:QUEUE]": each print job becomes the PDF document of the "pdf:" sink and is handed
// to a print queue through libcups, so that any printer the system knows prints it.
#pragma once
#include <cstdint>
#include <string>

#include "host/pdf_sink.h"
#include "host/printer_page.h"

namespace host {

// queue: a CUPS destination, empty for the system's default one; the server is libcups's choice
// ($CUPS_SERVER, ~/.cups/client.conf, the local scheduler).
class CupsPrinter {
public:
    CupsPrinter(std::string queue, Paper paper);
    ~CupsPrinter();
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;
    // The first bytes of a job ask the queue whether it takes jobs: false (the printer is off line) when
    // there is no such queue or it refuses them.
    bool write(const uint8_t* bytes, size_t count);
    // Submits what the job printed as one PDF job; false, with the reason on standard error, when the queue
    // refuses it. A job without ink submits nothing.
    bool endJob();

private:
    std::string queue_;
    Paper paper_;
    PrinterPaper paperInPrinter_{true};
    bool started_ = false;
    int jobs_ = 0; // documents submitted, for their titles
};

} // namespace host
