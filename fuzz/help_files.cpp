// The help index (KV520ENG.INF) and text (KV520ENG.HLP): the first two bytes give the index's length,
// then the index, then the text. Help is asked for a topic the program asks for, then paged through.
#include <algorithm>

#include "model/preferences.h"
#include "program_fuzz.h"
#include "ui/help_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    kvfuzz::FuzzMachine& m = kvfuzz::machine();
    const size_t rest = size - 2;
    const size_t indexSize = std::min<size_t>(rest, size_t(data[0]) | size_t(data[1]) << 8);
    kv::preferences.programDirectory = "C:\\";
    m.writeFile("KV520ENG.INF", data + 2, indexSize);
    m.writeFile("KV520ENG.HLP", data + 2 + indexSize, rest - indexSize);
    // Down a page, down a line, up a page, end, home; then Esc until the viewer has closed.
    for (uint8_t scan : {0x51, 0x50, 0x49, 0x4F, 0x47, 0x51, 0x51}) m.following.push_back({0, scan});
    m.fallback = {27, 0x01};
    kv::showHelp("{ZOOM},");
    m.following.clear();
    m.fallback = {13, 0x1C};
    return 0;
}
