// The print font KV520.FNT: opened as a print opens it, then the LIVE page rendered band by band in the
// layout of the byte's printer type, so every glyph the page texts use is drawn from the file.
#include "model/preferences.h"
#include "print/page_render.h"
#include "program_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    m.keepShowing(kv::DeviceKind::Live);
    kv::preferences.programDirectory = "C:\\";
    m.writeFile(kv::kPrintFontName, data + 1, size - 1);
    kv::setPageLayout(1 + data[0] % 3);
    if (kv::openPrintFont()) {
        kv::preparePage();
        for (int n = 1; n <= kv::kPageBands; ++n) {
            kv::clearBand();
            kv::renderBand(n);
        }
        kv::closePrintFont();
    }
    return 0;
}
