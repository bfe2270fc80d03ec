// The printer ports and the texts of a print-out (the port hand-over is not built yet).
#include "print/printer_port.h"

#include <cstdio>

#include "model/not_built.h"
#include "model/preferences.h"
#include "platform/dos.h"

namespace kv {

PrinterPortState printerPorts;

void probePrinterPorts() { reportNotBuilt("probePrinterPorts"); }

bool connectPrinter() {
    reportNotBuilt("connectPrinter");
    printerPorts.printerReady = false;
    return false;
}

void connectInstrument() { reportNotBuilt("connectInstrument"); }

bool writePrinter(std::string_view) {
    reportNotBuilt("writePrinter");
    return false;
}

std::string currentDateText() {
    const pc::DosDate d = pc::dos().getDate();
    const int first = preferences.dateFormat == 0 ? d.day : d.month;
    const int second = preferences.dateFormat == 0 ? d.month : d.day;
    char text[32];
    std::snprintf(text, sizeof text, "Date : %02d-%02d-%02d", first, second, d.year % 100);
    return text;
}

std::string currentTimeText() {
    const pc::DosTime t = pc::dos().getTime();
    char text[32];
    std::snprintf(text, sizeof text, "Time : %02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

void editPrintComment() { reportNotBuilt("editPrintComment"); }

} // namespace kv
