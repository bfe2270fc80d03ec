// Print jobs as PDF documents to a CUPS queue.
#include "host/cups_sink.h"

#include <cups/cups.h>

#include <cstring>
#include <iostream>
#include <vector>

namespace host {

namespace {

// The queue, or the default one; nullptr when the server knows neither. Free with cupsFreeDests.
cups_dest_t* destinationOf(const std::string& queue)
{
    // An empty queue passes nullptr, so libcups looks up its default destination rather than one
    // named by an empty string.
    return cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(), nullptr);
}

std::string shownName(const std::string& queue) { return queue.empty() ? "the default print queue" : "print queue " + queue; }

} // namespace

CupsPrinter::CupsPrinter(std::string queue, Paper paper) : queue_(std::move(queue)), paper_(paper) {}

CupsPrinter::~CupsPrinter() { endJob(); }

bool CupsPrinter::write(const uint8_t* bytes, size_t count)
{
    // Only the first write of a job asks the queue; later writes of the same job go straight to
    // the paper until endJob clears started_.
    if (!started_) {
        cups_dest_t* dest = destinationOf(queue_);
        const char* accepting = dest ? cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options) : nullptr;
        // A destination that does not report printer-is-accepting-jobs counts as taking jobs; only
        // the value "false" refuses.
        const bool takesJobs = dest && (!accepting || std::strcmp(accepting, "false") != 0);
        if (!takesJobs)
            std::cerr << "kv520: " << shownName(queue_) << (dest ? " refuses jobs" : " is not there: " + std::string(cupsLastErrorString()))
                      << "; the printer is off line\n";
        cupsFreeDests(dest ? 1 : 0, dest);
        // A refused write leaves started_ false, so the next write asks the queue again.
        if (!takesJobs) return false;
        started_ = true;
    }
    paperInPrinter_.feed(bytes, count);
    return true;
}

bool CupsPrinter::endJob()
{
    if (!started_) return true;
    // Cleared before submitting, so a failed submission still lets the next job ask the queue, and
    // the destructor's call after an explicit endJob returns at once.
    started_ = false;
    const std::vector<PaperPage> sheets = paperInPrinter_.endJob();
    if (sheets.empty()) return true;
    // jobs_ counts only jobs with sheets, so the first titled job is "kv520 print 1".
    const std::string title = "kv520 print " + std::to_string(++jobs_);
    const std::vector<uint8_t> document = pdfDocument(sheets, paper_, title);
    cups_dest_t* dest = destinationOf(queue_);
    bool ok = false;
    if (dest && !document.empty()) {
        cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
        int job = 0;
        // The job is created, then one PDF document is started as its last document, written in a
        // single request and finished.
        if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &job, title.c_str(), 0, nullptr) == IPP_STATUS_OK &&
            cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) ==
                HTTP_STATUS_CONTINUE) {
            const bool sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(document.data()),
                                                   document.size()) == HTTP_STATUS_CONTINUE;
            // ok needs both the data written and the document finished; a failed create or start
            // leaves it false.
            ok = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) == IPP_STATUS_OK && sent;
        }
        cupsFreeDestInfo(info);
    }
    // The reason is libcups's last error, from whichever step failed.
    if (!ok) std::cerr << "kv520: " << shownName(queue_) << " refused the print: " << cupsLastErrorString() << "\n";
    cupsFreeDests(dest ? 1 : 0, dest);
    return ok;
}

} // namespace host
