// The reset of this layer's records.
#include "print/layer_reset.h"

#include "print/hard_copy.h"
#include "print/page_render.h"
#include "print/page_texts.h"
#include "print/printer_port.h"

namespace kv {

void resetPrintLayer()
{
    printerPorts = PrinterPortState{};
    pageTexts = PageTextState{};
    page = PageState{};
    printState = PrintState{};
}

} // namespace kv
