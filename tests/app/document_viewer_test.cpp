// F9 of the simple menu in the running program: the guide KV520.DOC in the viewer's window, its zoom steps
// and pan keys, its four pages, and the measuring screen given back on Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <utility>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dispatch_fixture.h"
#include "docview/document_viewer.h"
#include "model/preferences.h"
#include "platform/mouse.h"
#include "screen/mouse_cursor.h"
#include "support/golden.h"

namespace {

constexpr uint8_t kF2 = 0x3C, kF3 = 0x3D, kF5 = 0x3F, kF6 = 0x40, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;

// What the viewer showed while it waited for a key.
struct Shot {
    pc::Frame frame;
    double zoomX = 0, zoomY = 0;
    int panX = 0, panY = 0;
};

struct DocumentViewerTest : kvtest::DispatchFixture {
    std::deque<pc::KeyStroke> viewerKeys; // typed one at a time whenever the open viewer waits for a key
    std::vector<Shot> shots;              // the viewer as each of them was typed

    void SetUp() override
    {
        DispatchFixture::SetUp();
        std::filesystem::create_directories(pc.driveC / "KV520");
        kv::preferences.programDirectory = "C:\\KV520\\";
        pc.host.onPump = [this] {
            const bool viewerWaits = kv::documentViewer.width != 0 && pc.machine.keyboard.pending() == 0;
            if (viewerWaits && !viewerKeys.empty()) {
                const kv::DocumentViewerState& v = kv::documentViewer;
                shots.push_back({frame(), v.zoomX, v.zoomY, v.panX, v.panY});
                pc.machine.keyboard.push(viewerKeys.front());
                viewerKeys.pop_front();
            }
            feedAtPoll();
        };
    }
    void install(const std::filesystem::path& to, const std::string& bytes)
    {
        std::ofstream(pc.driveC / to, std::ios::binary) << bytes;
    }
    void installGuide()
    {
        std::filesystem::copy_file(std::string(KV_BUILT_ASSETS) + "/KV520.DOC", pc.driveC / "KV520" / "KV520.DOC");
    }
    // F9 with the viewer's record as it is before the first opening, so that only the open viewer gets keys.
    void openViewer()
    {
        kv::documentViewer = kv::DocumentViewerState{};
        pressExtended(kF9);
    }
    void typeInViewer(std::initializer_list<uint8_t> scanCodes)
    {
        for (uint8_t s : scanCodes) viewerKeys.push_back({0, s});
    }
    // A pixel of the viewer's window, x from its left and y up from its bottom row.
    bool lit(int x, int y) const
    {
        const kv::DocumentViewerState& v = kv::documentViewer;
        return pc.machine.video->pixel(v.left + x, v.top + v.height - 1 - y) != 0;
    }
};

TEST_F(DocumentViewerTest, F9ShowsTheGuideItsZoomStepsPansAndPagesAndEscGivesTheScreenBack)
{
    installGuide();
    show(2, 1);
    const pc::Frame before = frame();
    typeInViewer({kF2, kF2, kF2, kF2, kF3, kF3, kF3, kF10, kF6, kF7, kF8, kF5, kUp, kRight, kLeft, kLeft, kDown});
    viewerKeys.push_back({27, 0x01});
    EXPECT_EQ(pressExtended(kF9), kvtest::Calls{});
    ASSERT_EQ(shots.size(), 18u);
    EXPECT_TRUE(drew(kv::kDocumentKeysText)) << "the window's title line";

    const kv::DocumentViewerState& v = kv::documentViewer;
    EXPECT_EQ(v.width, 624);
    EXPECT_EQ(v.height, 304);
    // Zoom and pan after the initial view and each key but the last.
    struct Expected {
        double zoomX, zoomY;
        int panX, panY;
    } const expected[] = {
        {1.2936, 1.209, 0, 0},   {2.5872, 2.418, 0, 0},   {5.1744, 4.836, 0, 0},  {7.7616, 7.254, 0, 0},
        {7.7616, 7.254, 0, 0},   {3.8808, 3.627, 0, 0},   {1.9404, 1.8135, 0, 0}, {1.2936, 1.209, 0, 0},
        {1.2936, 1.209, 0, 0},   {1.2936, 1.209, 624, 0}, {1.2936, 1.209, 0, 304}, {1.2936, 1.209, 624, 304},
        {1.2936, 1.209, 0, 0},   {1.2936, 1.209, 0, 150}, {1.2936, 1.209, 200, 150}, {1.2936, 1.209, 0, 150},
        {1.2936, 1.209, 0, 150}, {1.2936, 1.209, 0, 0},
    };
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_NEAR(shots[i].zoomX, expected[i].zoomX, 1e-9) << "shot " << i;
        EXPECT_NEAR(shots[i].zoomY, expected[i].zoomY, 1e-9) << "shot " << i;
        EXPECT_EQ(shots[i].panX, expected[i].panX) << "shot " << i;
        EXPECT_EQ(shots[i].panY, expected[i].panY) << "shot " << i;
    }
    EXPECT_TRUE(kvtest::matchesGolden(shots[0].frame, "app/golden/document-page1.png"));
    EXPECT_TRUE(kvtest::matchesGolden(shots[1].frame, "app/golden/document-page1-zoom2.png"));
    EXPECT_TRUE(kvtest::matchesGolden(shots[3].frame, "app/golden/document-page1-zoom6.png"));
    EXPECT_TRUE(kvtest::matchesGolden(shots[9].frame, "app/golden/document-page2.png"));
    EXPECT_TRUE(kvtest::matchesGolden(shots[10].frame, "app/golden/document-page3.png"));
    EXPECT_TRUE(kvtest::matchesGolden(shots[11].frame, "app/golden/document-page4.png"));
    EXPECT_EQ(shots[4].frame.pixels, shots[3].frame.pixels) << "F2 at the largest zoom changes nothing";
    EXPECT_EQ(shots[12].frame.pixels, shots[0].frame.pixels) << "F5 is page 1 again";
    EXPECT_NE(shots[13].frame.pixels, shots[0].frame.pixels) << "Up moved the drawing";
    EXPECT_EQ(frame().pixels, before.pixels) << "the measuring screen is back as it was";
}

TEST_F(DocumentViewerTest, TheCurrentDirectorysDocumentComesFirstAndAMissingOneIsReported)
{
    // In the default scaling: a line along the window's bottom row, or one 133 rows above it.
    const std::string here = "PA;PU0,0;PD5000,0;", installed = "PA;PU0,3000;PD5000,3000;";
    install("KV520/KV520.DOC", installed);
    show(1, 1);
    const pc::Frame before = frame();
    bool hereDrawn = false, installedDrawn = false;
    const auto look = [&] {
        const kv::DocumentViewerState& v = kv::documentViewer;
        const int installedRow = int(std::lround(3000 * (std::lround(v.height * 1.209) / 7721.0) * (7200.0 / 7721)));
        hereDrawn = lit(10, 0);
        installedDrawn = lit(10, installedRow);
    };
    viewerKeys.push_back({27, 0x01});
    pc.host.onPump = [this, &look, onPump = pc.host.onPump] {
        if (kv::documentViewer.width != 0 && !viewerKeys.empty()) look();
        onPump();
    };
    openViewer();
    EXPECT_TRUE(installedDrawn) << "the program directory's document when the current directory has none";
    EXPECT_FALSE(hereDrawn);

    install("KV520.DOC", here);
    viewerKeys.push_back({27, 0x01});
    openViewer();
    EXPECT_TRUE(hereDrawn) << "the current directory's document first";
    EXPECT_FALSE(installedDrawn);

    std::filesystem::remove(pc.driveC / "KV520.DOC");
    std::filesystem::remove(pc.driveC / "KV520" / "KV520.DOC");
    thenType(27, 0x01); // the message box
    viewerKeys.push_back({27, 0x01});
    openViewer();
    EXPECT_TRUE(drew("Document KV520.DOC not found in the current directory or C:\\KV520\\."));
    EXPECT_FALSE(hereDrawn || installedDrawn);
    EXPECT_EQ(frame().pixels, before.pixels);
}

TEST_F(DocumentViewerTest, EnterSpaceAndEscCloseOtherKeysDoNot)
{
    install("KV520.DOC", "PA;PU0,0;PD5000,0;");
    show(1, 1);
    for (uint8_t close : {uint8_t(13), uint8_t(32), uint8_t(27)}) {
        shots.clear();
        // "H" and "P" share their codes with Up and Down; unextended they are no pan keys.
        viewerKeys = {{'H', 0x23}, {'P', 0x19}, {0, 0x3B}, {close, 0}};
        openViewer();
        ASSERT_EQ(shots.size(), 4u) << int(close);
        EXPECT_EQ(shots[3].panY, 0) << int(close);
        EXPECT_TRUE(viewerKeys.empty());
    }
}

TEST_F(DocumentViewerTest, MovingTheMousePansAndAButtonCloses)
{
    install("KV520.DOC", "PA;PU0,0;PD5000,0;");
    pc::Mouse& mouse = pc::installMouse(pc.machine, 2);
    kv::initMouse();
    show(1, 1);
    const pc::Frame before = frame();
    // Steps played while the open viewer polls, a few polls apart: up, right, then a left click.
    std::deque<std::function<void()>> steps = {
        [&] { mouse.moveBy(0, -20); },
        [&] { mouse.moveBy(20, 0); },
        [&] {
            mouse.press(pc::leftButton);
            mouse.release(pc::leftButton);
        },
    };
    std::vector<std::pair<int, int>> pans;
    int pumps = 0;
    pc.host.onPump = [&] {
        if (kv::documentViewer.width == 0 || steps.empty() || ++pumps % 16 != 0) return feedAtPoll();
        pans.emplace_back(kv::documentViewer.panX, kv::documentViewer.panY);
        steps.front()();
        steps.pop_front();
    };
    openViewer();
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(pans, (std::vector<std::pair<int, int>>{{0, 0}, {0, 150}, {200, 150}}));
    EXPECT_EQ(frame().pixels, before.pixels) << "the click closed the viewer";
}

} // namespace
