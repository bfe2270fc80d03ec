// Host ends of the virtual PC's outputs: printer devices and the port trace.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/cups_sink.h"
#include "host/pdf_sink.h"
#include "host/printer_page.h"
#include "platform/ports.h"

namespace host {

// Bytes a DOS printer device writes, delivered to "file:PATH" (appended), "device:PATH" (written as is,
// e.g. /dev/usb/lp0), "command:CMD" (piped to a spooler command such as "lp -o raw", run by /bin/sh; one
// job per print, see endJob and endJobIfIdle), "png:DIR" (interpreted as an Epson or HP printer would and
// written as one PNG per page), "pdf:DIR" (the same, one PDF document per print job on the paper given) or
// "cups[:QUEUE]" (that document handed to a print queue, by default the system's).
class PrinterOutput {
public:
    explicit PrinterOutput(std::string target, Paper paper = Paper::a4, std::string announce = "")
        : target_(std::move(target)), paper_(paper), announce_(std::move(announce)) {}
    // Ends a command's job and waits for the command.
    ~PrinterOutput();
    PrinterOutput(const PrinterOutput&) = delete;
    PrinterOutput& operator=(const PrinterOutput&) = delete;
    // False when the destination cannot be opened or written (the printer reports a write fault). A command
    // that ends or stops reading fails the write, never the process: its job ends, the reason goes to
    // standard error, and the next print starts it again.
    bool write(const uint8_t* bytes, size_t count);
    // The end of a print job (the program closed the printer; the sink's end): a destination that makes
    // documents makes one of what the job printed, a command's input is closed so that the spooler prints it.
    void endJob();
    // Called now and then with the machine's time: a command's job also ends once nothing has been written
    // for kJobIdleUs, as print servers end a job.
    void endJobIfIdle(uint64_t nowUs);
    static constexpr uint64_t kJobIdleUs = 5'000'000;

private:
    bool startCommand();
    bool writeCommand(const uint8_t* bytes, size_t count);
    void endCommandJob(const char* why);
    void reap(bool wait);

    std::string target_;
    Paper paper_;
    std::string announce_; // said once where the prints went (the default printer)
    std::unique_ptr<PdfPrinter> pdf_;
    std::unique_ptr<CupsPrinter> cups_;
    std::unique_ptr<PngPrinter> png_;
    std::FILE* file_ = nullptr;
    int pipe_ = -1;               // command: the write end of its input
    int child_ = -1;              // command: its process while its job is open
    std::vector<int> ending_;     // commands whose input is closed, not yet reaped
    uint64_t lastWriteUs_ = 0;    // machine time of the last write (endJobIfIdle's clock)
    bool written_ = false;        // bytes since the job started, not yet timed by endJobIfIdle
};

// One line per port access: "<microseconds> <in|out> <port, 3 hex digits> <value, 2 hex digits>", and
// "# text" for marks. Microseconds are on the clock in use.
class PortTrace {
public:
    explicit PortTrace(std::FILE* file) : file_(file) {}
    ~PortTrace();
    static std::unique_ptr<PortTrace> open(const std::string& path, std::string& error);
    void record(const pc::PortAccess& access);
    void mark(const std::string& text);

private:
    std::FILE* file_;
};

} // namespace host
