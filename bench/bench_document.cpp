// Redrawing the guide KV520.DOC in the document viewer's window: the work behind every zoom and pan key.
#include <benchmark/benchmark.h>

#include <memory>

#include "docview/document_viewer.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace {

// A VGA screen with the build's guide on drive C: and the viewer's window as it opens on that screen.
struct GuideScreen {
    GuideScreen()
    {
        machine.dos = std::make_shared<pc::Dos>(clock);
        machine.dos->mapDrive('C', KV_BUILT_ASSETS);
        machine.dos->setCurrentDrive('C');
        pc::installVideo(machine, pc::Adapter::vga);
        pc::install(&machine);
        int driver = pc::detectDriver, mode = 0;
        pc::initGraph(driver, mode, "");
        pc::setGraphMode(1);
        kv::DocumentViewerState& v = kv::documentViewer;
        v.left = 8, v.top = 39, v.width = 624, v.height = 304;
        v.path = "KV520.DOC";
    }
    ~GuideScreen() { pc::install(nullptr); }
    pc::VirtualClock clock;
    pc::Machine machine{clock};
};

void redraw(benchmark::State& state, double zoomX, double zoomY)
{
    GuideScreen screen;
    kv::documentViewer.zoomX = zoomX;
    kv::documentViewer.zoomY = zoomY;
    for (auto _ : state) kv::drawDocument();
}

} // namespace

BENCHMARK_CAPTURE(redraw, zoomAll, kv::kZoomAllX, kv::kZoomAllY)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(redraw, largestZoom, kv::kLargestZoomX, kv::kLargestZoomY)->Unit(benchmark::kMillisecond);
