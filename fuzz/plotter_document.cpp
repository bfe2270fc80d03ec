// The plotter document KV520.DOC: the viewer opens it over the measuring screen, zooms in, pans about and
// zooms out again, each step drawing the whole document anew, then closes with Esc.
#include "docview/document_viewer.h"
#include "model/preferences.h"
#include "program_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    m.keepShowing(kv::DeviceKind::Live);
    kv::preferences.programDirectory = "C:\\";
    m.writeFile("KV520.DOC", data, size);
    // F2 (zoom in), Right, Down, F3 (zoom out); then Esc.
    for (uint8_t scan : {0x3C, 0x4D, 0x50, 0x3D}) m.following.push_back({0, scan});
    m.fallback = {27, 0x01};
    kv::showDocument();
    return 0;
}
