// The printer ports and the texts of a print-out (not built yet).
#pragma once

namespace kv {

// Finds the printer ports at 3BCh, 378h and 278h; called at start-up.
void probePrinterPorts();
// COMMENT: the comment lines of prints and the screen.
void editPrintComment();

} // namespace kv
