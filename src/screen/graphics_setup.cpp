// Graphics start-up and shut-down, the colour table, the palette and the colour-display switch.
#include "screen/graphics_setup.h"

#include "model/shared_state.h"
#include "screen/screen_layout.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/machine.h"

namespace kv {

GraphicsState graphicsState;

namespace {

constexpr int kFontTriplex = 1, kFontSansSerif = 3;
constexpr int kExitNoGraphicsDevice = 2, kExitDriverError = 3;
constexpr uint64_t kVgaSettleUs = 100000;

[[noreturn]] void stop(int16_t message)
{
    shared.exitMessage = message;
    pc::halt(1);
}

// What each accepted adapter is given.
struct AdapterSetup {
    int mode;
    ScreenClass screenClass;
    AddressScheme addressing;
    uint16_t segment;
    bool colour;
};

// The AT&T 400-line adapter is driven in its CGA-compatible 640×200 mode, where the small screen and the
// CGA tables hold unchanged.
bool setupFor(int driver, AdapterSetup& out)
{
    switch (driver) {
    case kDriverCga: out = {4, ScreenClass::small, AddressScheme::cga, 0xB800, false}; return true;
    case kDriverMcga: out = {4, ScreenClass::small, AddressScheme::cga, 0xB800, false}; return true;
    case kDriverAtt400: out = {4, ScreenClass::small, AddressScheme::cga, 0xB800, false}; return true;
    case kDriverEga: out = {1, ScreenClass::large, AddressScheme::egaVga, 0xA000, true}; return true;
    case kDriverEga64: out = {1, ScreenClass::large, AddressScheme::egaVga, 0xA000, false}; return true;
    case kDriverEgaMono: out = {3, ScreenClass::large, AddressScheme::egaVga, 0xA000, false}; return true;
    case kDriverHercules: out = {0, ScreenClass::large, AddressScheme::hercules, 0xB000, false}; return true;
    case kDriverVga: out = {1, ScreenClass::large, AddressScheme::egaVga, 0xA000, true}; return true;
    case kDriverPc3270: out = {0, ScreenClass::large, AddressScheme::hercules, 0xB000, false}; return true;
    default: return false; // the IBM 8514 and anything unknown
    }
}

void waitUs(uint64_t us)
{
    pc::Clock& clock = pc::machine().clock;
    const uint64_t end = clock.nowUs() + us;
    while (clock.nowUs() < end) clock.idle(end - clock.nowUs());
}

} // namespace

ColourTable startupColourTable(bool colourAvailable)
{
    if (colourAvailable) return {{{10, 0}, {0, 0}, {1, 16}, {4, 16}, {14, 16}}};
    const GraphicsState& g = graphicsState;
    const ColourSetting fg{g.foregroundIndex, 16};
    return {{{g.backgroundIndex, 0}, fg, fg, fg, fg}};
}

ColourTable blackAndWhiteTable() { return startupColourTable(false); }

bool initGraphics()
{
    GraphicsState& g = graphicsState;
    g = GraphicsState{};

    const int drivers[] = {kDriverEga, kDriverHercules, kDriverCga};
    for (int d : drivers)
        if (pc::registerDriver(d) < 0) stop(kExitDriverError);
    if (pc::registerFont(kFontSansSerif) < 0 || pc::registerFont(kFontTriplex) < 0) stop(kExitDriverError);

    int driver = pc::detectDriver, mode = 0;
    pc::initGraph(driver, mode, "");
    if (pc::graphResult() != pc::grOk) stop(kExitNoGraphicsDevice);
    // From here on the screen is in graphics mode: mark it so that every way out returns to text mode
    // before the exit message is printed, the refusal of an adapter included.
    g.active = true;
    g.driver = int16_t(driver);

    AdapterSetup setup{};
    if (!setupFor(driver, setup)) stop(kExitNoGraphicsDevice);
    pc::setGraphMode(setup.mode);
    if (pc::graphResult() != pc::grOk) stop(kExitNoGraphicsDevice);
    g.mode = int16_t(setup.mode);
    if (driver == kDriverVga) waitUs(kVgaSettleUs);

    buildScreenLayout(setup.screenClass, setup.addressing, setup.segment);
    g.colourAvailable = setup.colour;
    g.colourDisplay = g.colourAvailable;

    pc::setTextJustify(pc::leftText, pc::bottomText);
    g.backgroundIndex = 0;
    g.foregroundIndex = int16_t(pc::getMaxColor());
    pc::setColor(g.foregroundIndex);

    g.colourTable = startupColourTable(g.colourAvailable);
    g.savedColourTable = g.colourTable;
    return true;
}

bool graphicsActive() { return graphicsState.active; }

void closeGraphics()
{
    pc::closeGraph();
    graphicsState.active = false;
}

int16_t graticuleHeight() { return screenLayout.height; }

void clearWholeScreen()
{
    pc::setViewPort(0, 0, pc::getMaxX(), pc::getMaxY(), true);
    pc::clearViewPort();
}

void applyPalette()
{
    const ColourTable& t = graphicsState.colourTable;
    for (int role = 0; role < kColourRoles; ++role)
        pc::setPalette(kRolePaletteRegister[size_t(role)], t[size_t(role)].colour + t[size_t(role)].paletteOffset);
    pc::graphResult(); // a screen with one colour on black refuses palettes; nothing to report
}

} // namespace kv
