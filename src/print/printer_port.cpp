// The printer ports and the texts of a print-out (not built yet).
#include "print/printer_port.h"

#include "model/not_built.h"

namespace kv {

void probePrinterPorts() { reportNotBuilt("probePrinterPorts"); }
void editPrintComment() { reportNotBuilt("editPrintComment"); }

} // namespace kv
