// Presenting frames: video memory to RGBA, the work the window and the screenshots do for every frame.
#include <benchmark/benchmark.h>

#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace {

// A screen with something in every plane, so that no shortcut for empty memory flatters the figure.
struct BusyScreen {
    explicit BusyScreen(pc::Adapter adapter, int mode)
    {
        pc::installVideo(machine, adapter);
        pc::install(&machine);
        int driver = pc::detectDriver, detected = 0;
        pc::initGraph(driver, detected, "");
        pc::setGraphMode(mode);
        for (int y = 0; y <= pc::getMaxY(); y += 3) {
            pc::setColor(y % 16);
            pc::line(0, y, pc::getMaxX(), pc::getMaxY() - y);
        }
        pc::setTextJustify(pc::leftText, pc::topText);
        for (int y = 0; y < pc::getMaxY(); y += 10) pc::outTextXY(0, y, "0123456789 ABCDEFGHIJ abcdefghij TIME/DIV");
    }
    ~BusyScreen() { pc::install(nullptr); }
    pc::VirtualClock clock;
    pc::Machine machine{clock};
};

void presentFrame(benchmark::State& state, pc::Adapter adapter, int mode)
{
    BusyScreen screen(adapter, mode);
    pc::Frame frame;
    for (auto _ : state) {
        screen.machine.video->present(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(frame.pixels.size()));
}

void publishAndRender(benchmark::State& state)
{
    BusyScreen screen(pc::Adapter::vga, 1);
    pc::VideoSnapshot snapshot;
    pc::Frame frame;
    for (auto _ : state) {
        pc::poke(0xA000, 0, uint8_t(state.iterations())); // a change, so that every publication copies
        screen.machine.video->publish();
        screen.machine.video->latest(snapshot);
        pc::Video::render(snapshot, frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}

// What the window does for a LIVE pass: a new trace over 80 rows of the screen, rendered again only where rows
// changed (compare publishAndRender, which renders every row).
void publishAndRenderChangedRows(benchmark::State& state)
{
    BusyScreen screen(pc::Adapter::vga, 1);
    pc::VideoSnapshot shown, next;
    pc::Frame frame;
    screen.machine.video->publish();
    screen.machine.video->latest(shown);
    pc::Video::render(shown, frame);
    int colour = 0;
    for (auto _ : state) {
        pc::setColor(++colour % 16);
        pc::line(0, 70, pc::getMaxX(), 149);
        screen.machine.video->publish();
        screen.machine.video->latest(next);
        benchmark::DoNotOptimize(pc::Video::renderChanges(next, shown, frame));
        std::swap(next, shown);
        next.version = shown.version;
    }
}

BENCHMARK_CAPTURE(presentFrame, vga640x350, pc::Adapter::vga, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(presentFrame, hercules720x348, pc::Adapter::hercules, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(presentFrame, cga640x200, pc::Adapter::cga, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(publishAndRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(publishAndRenderChangedRows)->Unit(benchmark::kMicrosecond);

} // namespace
