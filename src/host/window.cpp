// SDL2 window: presents the emulated screen at 4:3, maps keys to what DOS and the BIOS deliver, passes
// the mouse on, plays the speaker, and turns closing the window into the program's own exit.
#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "host/exit_guard.h"
#include "host/keys.h"
#include "host/pacer.h"
#include "host/png.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace host {

namespace {

// Keys that have no character of their own, by SDL scancode, named as scripts name them.
const char* specialKeyName(SDL_Scancode sc)
{
    switch (sc) {
    case SDL_SCANCODE_RETURN: return "enter";
    case SDL_SCANCODE_KP_ENTER: return "enter";
    case SDL_SCANCODE_ESCAPE: return "esc";
    case SDL_SCANCODE_TAB: return "tab";
    case SDL_SCANCODE_BACKSPACE: return "backspace";
    case SDL_SCANCODE_UP: return "up";
    case SDL_SCANCODE_DOWN: return "down";
    case SDL_SCANCODE_LEFT: return "left";
    case SDL_SCANCODE_RIGHT: return "right";
    case SDL_SCANCODE_HOME: return "home";
    case SDL_SCANCODE_END: return "end";
    case SDL_SCANCODE_PAGEUP: return "pgup";
    case SDL_SCANCODE_PAGEDOWN: return "pgdn";
    case SDL_SCANCODE_INSERT: return "ins";
    case SDL_SCANCODE_DELETE: return "del";
    case SDL_SCANCODE_F1: return "f1";
    case SDL_SCANCODE_F2: return "f2";
    case SDL_SCANCODE_F3: return "f3";
    case SDL_SCANCODE_F4: return "f4";
    case SDL_SCANCODE_F5: return "f5";
    case SDL_SCANCODE_F6: return "f6";
    case SDL_SCANCODE_F7: return "f7";
    case SDL_SCANCODE_F8: return "f8";
    case SDL_SCANCODE_F9: return "f9";
    case SDL_SCANCODE_F10: return "f10";
    case SDL_SCANCODE_F11: return "f11";
    case SDL_SCANCODE_F12: return "f12";
    default: return nullptr;
    }
}

// The keypad: its digit, and the cursor key it is without NumLock (or with Shift and NumLock).
struct KeypadKey {
    SDL_Scancode sc;
    char digit;
    const char* cursorName; // nullptr for 5
    uint8_t scan;
};
constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_7, '7', "home", 0x47}, {SDL_SCANCODE_KP_8, '8', "up", 0x48},
    {SDL_SCANCODE_KP_9, '9', "pgup", 0x49}, {SDL_SCANCODE_KP_4, '4', "left", 0x4B},
    {SDL_SCANCODE_KP_5, '5', nullptr, 0x4C}, {SDL_SCANCODE_KP_6, '6', "right", 0x4D},
    {SDL_SCANCODE_KP_1, '1', "end", 0x4F},  {SDL_SCANCODE_KP_2, '2', "down", 0x50},
    {SDL_SCANCODE_KP_3, '3', "pgdn", 0x51}, {SDL_SCANCODE_KP_0, '0', "ins", 0x52},
    {SDL_SCANCODE_KP_PERIOD, '.', "del", 0x53},
};

uint8_t shiftFlagsOf(SDL_Keymod mod)
{
    uint8_t f = 0;
    if (mod & KMOD_LSHIFT) f |= pc::kLeftShift;
    if (mod & KMOD_RSHIFT) f |= pc::kRightShift;
    if (mod & KMOD_CTRL) f |= pc::kCtrl;
    if (mod & KMOD_ALT) f |= pc::kAlt;
    if (mod & KMOD_NUM) f |= pc::kNumLock;
    if (mod & KMOD_CAPS) f |= pc::kCapsLock;
    return f;
}

// The program thread's side of the window. On the virtual clock it paces the machine: each input service
// waits off the lead virtual time has taken over the wall clock, with the screen published first so that the
// window shows what the program drew while it waits.
class WindowLink final : public pc::HostLink {
public:
    WindowLink(pc::Machine& machine, Pacer* pacer, Uint32 windowEvent, std::function<void()> onPump)
        : machine_(machine), pacer_(pacer), windowEvent_(windowEvent), onPump_(std::move(onPump))
    {
    }
    std::atomic<int> printScreens{0};
    void pump() override
    {
        const bool newFrame = machine_.video && machine_.video->publish();
        const bool firstSound = !soundHeard_ && machine_.speaker.frequencyHz() != 0;
        soundHeard_ = soundHeard_ || firstSound;
        // The window thread presents the picture (or opens the audio device) now rather than at its next look.
        if (newFrame || firstSound) wakeWindow();
        if (pacer_) pacer_->pace(machine_.clock.nowUs());
        for (int n = printScreens.exchange(0); n > 0; --n) pc::raiseInterrupt(0x05);
        if (onPump_) onPump_();
    }
    uint64_t nextEventUs() const override { return pacer_ ? pacer_->nextEventUs() : 0; }
    // Any thread: ends the window thread's wait for events.
    void wakeWindow() const
    {
        if (windowEvent_ == Uint32(-1)) return;
        SDL_Event e{};
        e.type = windowEvent_;
        SDL_PushEvent(&e);
    }
    // Any thread: input has arrived or the program is asked to end; a program waiting for time looks now.
    void wake()
    {
        machine_.clock.wake();
        if (pacer_) pacer_->wake();
    }

private:
    pc::Machine& machine_;
    Pacer* pacer_;
    Uint32 windowEvent_;
    std::function<void()> onPump_; // the host's own work at each input service (spool jobs)
    bool soundHeard_ = false; // the speaker has sounded: the window has been told to open the audio device
};

// How long the window waits for events when the program has nothing for it: the longest a caught signal waits to
// become the program's request to end, and a desktop pointer to follow the program's placing of it.
constexpr int kIdlePollMs = 50;

// The texture's pixel layout: the window's own where the frame's RGBA bytes become it by swapping red and blue
// or as they are, so that presenting is a plain copy; RGBA otherwise, which SDL converts at every present.
struct TextureLayout {
    Uint32 format;
    bool swapRedBlue;
};

TextureLayout textureLayoutFor(Uint32 windowFormat)
{
    if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        switch (windowFormat) {
        case SDL_PIXELFORMAT_RGB888:
        case SDL_PIXELFORMAT_ARGB8888: return {windowFormat, true};
        case SDL_PIXELFORMAT_BGR888:
        case SDL_PIXELFORMAT_ABGR8888: return {windowFormat, false};
        default: break;
        }
    }
    return {SDL_PIXELFORMAT_RGBA32, false};
}

// The texture holds the picture at 4:3 (the monitor's shape) at the frame's width, each of its rows showing the
// frame row it covers, so that at the window's own size SDL copies it unscaled. Brings the texture rows
// that show frame rows rows.first … rows.end - 1 up to date and returns them.
SDL_Rect uploadRows(SDL_Texture* texture, const TextureLayout& layout, int textureHeight, const pc::Frame& frame,
                    pc::RowSpan rows)
{
    const int first = (rows.first * textureHeight + frame.height - 1) / frame.height;
    const int end = std::min(textureHeight, (rows.end * textureHeight + frame.height - 1) / frame.height);
    const SDL_Rect rect{0, first, frame.width, std::max(0, end - first)};
    void* pixels = nullptr;
    int pitch = 0;
    if (rect.h == 0 || SDL_LockTexture(texture, &rect, &pixels, &pitch) != 0) return rect;
    for (int t = first; t < end; ++t) {
        const uint32_t* from = frame.pixels.data() + size_t(t * frame.height / textureHeight) * size_t(frame.width);
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(t - first) * size_t(pitch));
        if (layout.swapRedBlue) {
            for (int x = 0; x < frame.width; ++x) {
                const uint32_t p = from[x];
                to[x] = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
            }
        } else {
            std::memcpy(to, from, size_t(frame.width) * 4);
        }
    }
    SDL_UnlockTexture(texture);
    return rect;
}

struct Audio {
    pc::Speaker* speaker = nullptr;
    double phase = 0;
    int rate = 44100;
};

void audioCallback(void* user, Uint8* stream, int len)
{
    auto* a = static_cast<Audio*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    int n = len / 2;
    uint32_t hz = a->speaker->frequencyHz();
    for (int i = 0; i < n; ++i) {
        if (hz == 0 || hz > 20000) {
            out[i] = 0;
            continue;
        }
        a->phase += double(hz) / a->rate;
        if (a->phase >= 1) a->phase -= std::floor(a->phase);
        out[i] = a->phase < 0.5 ? 3000 : -3000;
    }
}

std::string screenshotName(const std::string& dir)
{
    std::time_t t = std::time(nullptr);
    char buf[64];
    std::strftime(buf, sizeof buf, "kv520-%Y%m%d-%H%M%S", std::localtime(&t));
    std::string base = dir + "/" + buf;
    std::string name = base + ".png";
    for (int i = 2; SDL_RWops* f = SDL_RWFromFile(name.c_str(), "rb"); ++i) {
        SDL_RWclose(f);
        name = base + "-" + std::to_string(i) + ".png";
    }
    return name;
}

} // namespace

bool runWindow(pc::Machine& machine, const WindowConfig& config, const std::function<void()>& program,
               const std::function<void()>& restore, std::string& error)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "); without a display run with --headless --script FILE";
        return false;
    }
    // Without a reachable display SDL falls back to a driver that shows nothing; a window nobody can see
    // would run until killed. Only the user may ask for one (SDL_VIDEODRIVER).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        error = std::string("no display to open a window on (SDL offers only its ") + driver +
                " video driver); set DISPLAY or WAYLAND_DISPLAY, or run with --headless --script FILE";
        SDL_Quit();
        return false;
    }
    pc::Video& video = *machine.video;
    pc::VideoSnapshot snapshot;
    pc::Frame frame;
    video.publish();
    video.latest(snapshot);
    pc::Video::render(snapshot, frame);

    // The monitor showed every mode at 4:3.
    int logicalW = frame.width, logicalH = frame.width * 3 / 4;
    // SDL reports the pointer in logical units; the screen has fewer rows than the 4:3 picture.
    auto mouseTo = [&](int x, int y) {
        if (machine.mouse) machine.mouse->moveTo(x * frame.width / logicalW, y * frame.height / logicalH);
    };
    int scale = config.scale;
    if (scale == 0) {
        SDL_DisplayMode dm;
        scale = 1;
        if (SDL_GetDesktopDisplayMode(0, &dm) == 0)
            while ((scale + 1) * logicalW <= dm.w * 9 / 10 && (scale + 1) * logicalH <= dm.h * 9 / 10) ++scale;
    }
    // The software renderer draws into the window's own surface; without this hint SDL would back that
    // surface with an OpenGL texture and load the GL stack after all (a software GL driver where there is
    // no GPU: tens of megabytes for a 640x480 picture).
    if (config.renderer == WindowRenderer::Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("KV520", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, logicalW * scale,
                                          logicalH * scale,
                                          SDL_WINDOW_RESIZABLE | (config.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, config.scale > 0 ? "nearest" : "linear");
    SDL_Renderer* renderer = nullptr;
    if (config.renderer == WindowRenderer::Accelerated)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_Quit();
        return false;
    }
    SDL_RenderSetLogicalSize(renderer, logicalW, logicalH);
    SDL_RendererInfo rendererInfo{};
    const bool software = SDL_GetRendererInfo(renderer, &rendererInfo) == 0 && (rendererInfo.flags & SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    const TextureLayout layout = textureLayoutFor(SDL_GetWindowPixelFormat(window));
    // A program that draws faster than the display shows its latest picture at the display's next frame.
    SDL_DisplayMode displayMode{};
    const int refreshHz = SDL_GetWindowDisplayMode(window, &displayMode) == 0 && displayMode.refresh_rate > 0 ? displayMode.refresh_rate : 60;
    const auto displayFrame = std::chrono::microseconds(1'000'000 / refreshHz);

    // The speaker only opens an audio device once the program first sounds it, so that a machine
    // without sound stays quiet.
    Audio audio;
    audio.speaker = &machine.speaker;
    SDL_AudioDeviceID audioDevice = 0;
    bool audioTried = false;
    auto openAudio = [&] {
        audioTried = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = audioCallback;
        want.userdata = &audio;
        audioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audioDevice) {
            audio.rate = have.freq;
            SDL_PauseAudioDevice(audioDevice, 0);
        }
    };

    auto closeWindow = [&] {
        if (audioDevice) SDL_CloseAudioDevice(audioDevice);
        if (texture) SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    };

    // Virtual time (the instrument model, or none) keeps to the wall clock from the program's first input
    // service on; the start-up before it runs ahead freely. A real instrument runs the machine on real time.
    SteadyWallTime wallTime;
    std::unique_ptr<Pacer> pacer;
    if (machine.clock.isVirtual()) {
        pacer = std::make_unique<Pacer>(wallTime);
        // DOS shows the host's time of day however the two clocks were mapped (a lag forgiven included).
        pacer->onRebase = [&machine](uint64_t virtualUs) {
            if (machine.dos) machine.dos->setEpochUs(pc::Dos::hostLocalTimeUs() - int64_t(virtualUs));
        };
    }
    WindowLink link(machine, pacer.get(), SDL_RegisterEvents(1), config.onPump);
    machine.host = &link;
    catchExitSignals();
    ExitGuard guard(machine);
    std::atomic<bool> programDone{false};
    std::thread programThread([&] {
        program();
        programDone = true;
        link.wakeWindow();
    });

    SDL_StartTextInput();
    bool fullscreen = config.fullscreen;
    pc::VideoSnapshot incoming; // the newest published screen; snapshot is the one frame shows
    bool redraw = true;         // the window wants the whole picture again (it was exposed or resized)
    SteadyClock::time_point nextPresent{};
    uint64_t placementsSeen = machine.mouse ? machine.mouse->placement().count : 0;
    while (!programDone) {
        SDL_Event e;
        int waitMs = kIdlePollMs;
        if (const auto now = SteadyClock::now(); now < nextPresent)
            waitMs = int(std::chrono::ceil<std::chrono::milliseconds>(nextPresent - now).count());
        bool any = SDL_WaitEventTimeout(&e, std::clamp(waitMs, 1, kIdlePollMs));
        while (any) {
            switch (e.type) {
            case SDL_QUIT:
                pc::requestClose();
                link.wake();
                break;
            case SDL_KEYDOWN: {
                SDL_Keymod mod = SDL_Keymod(e.key.keysym.mod);
                SDL_Scancode sc = e.key.keysym.scancode;
                machine.keyboard.setShiftFlags(shiftFlagsOf(mod));
                bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT, shift = mod & KMOD_SHIFT;
                if (ctrl && shift && sc == SDL_SCANCODE_S) {
                    std::string name = screenshotName(config.screenshotDir);
                    bool ok = writePng(name, frame.width, frame.height, frame.pixels);
                    SDL_Log("%s %s", ok ? "screenshot" : "cannot write screenshot", name.c_str());
                    break;
                }
                if (ctrl && shift && sc == SDL_SCANCODE_P && config.swapCable) {
                    config.swapCable();
                    SDL_Log("the cable is swapped");
                    break;
                }
                if (alt && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) {
                    fullscreen = !fullscreen;
                    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    break;
                }
                if (sc == SDL_SCANCODE_PRINTSCREEN) {
                    ++link.printScreens;
                    link.wake();
                    break;
                }
                std::string name;
                for (const KeypadKey& k : kKeypad)
                    if (k.sc == sc) {
                        bool digits = (mod & KMOD_NUM) && !shift;
                        if (digits) {
                            // NumLock digits come as characters with the keypad's scan code.
                            machine.keyboard.push({uint8_t(k.digit), k.scan});
                        } else if (k.cursorName) {
                            // With Shift the BIOS gives the cursor code and the Shift flag stays set.
                            machine.keyboard.push({0, k.scan});
                        }
                        name = "-";
                    }
                if (!name.empty()) break;
                if (const char* special = specialKeyName(sc)) name = special;
                else if (alt || ctrl) {
                    SDL_Keycode kc = e.key.keysym.sym;
                    if (kc >= 'a' && kc <= 'z') name = std::string(1, char(kc));
                    else if (kc >= '0' && kc <= '9' && alt) name = std::string(1, char(kc));
                }
                if (name.empty()) break; // printable keys arrive as text input
                std::string full = std::string(shift ? "shift+" : "") + (ctrl ? "ctrl+" : "") + (alt ? "alt+" : "") + name;
                if (auto k = keyFromName(full)) {
                    machine.keyboard.push(k->stroke);
                    link.wake();
                }
                break;
            }
            case SDL_KEYUP: machine.keyboard.setShiftFlags(shiftFlagsOf(SDL_Keymod(e.key.keysym.mod))); break;
            case SDL_TEXTINPUT: {
                SDL_Keymod mod = SDL_GetModState();
                if (mod & (KMOD_CTRL | KMOD_ALT)) break;
                for (const char* p = e.text.text; *p; ++p)
                    if (auto k = keyFromCharacter(*p)) machine.keyboard.push(k->stroke);
                link.wake();
                break;
            }
            case SDL_MOUSEMOTION: mouseTo(e.motion.x, e.motion.y); break;
            case SDL_WINDOWEVENT: redraw = true; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // The position came with the motion events; a release arriving after the program has
                // put the pointer elsewhere (a dialog opened on the press) must not drag it back.
                int b = e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : 0;
                if (machine.mouse) {
                    if (e.type == SDL_MOUSEBUTTONDOWN) machine.mouse->press(b);
                    else machine.mouse->release(b);
                }
                link.wake();
                break;
            }
            default: break;
            }
            any = SDL_PollEvent(&e);
        }
        const CloseState closing = guard.poll(SteadyClock::now());
        // A signal's request to end reaches the machine through the guard; a program thread waiting off its
        // lead then takes it at once rather than at the end of the wait.
        if (closing == CloseState::pending) link.wake();
        if (closing == CloseState::overdue) {
            // The program thread is busy elsewhere and never comes back to its services: the desktop gets
            // its screen back before the process goes.
            closeWindow();
            if (restore) restore();
            endUnhonoured();
        }
        if (machine.mouse) {
            // The program placed the pointer (a dialog takes it to its own spot and gives it back when it
            // closes): bring the desktop pointer there, so that the next movement starts from it.
            pc::Mouse::Placement p = machine.mouse->placement();
            if (p.count != placementsSeen) {
                placementsSeen = p.count;
                float sx = 1, sy = 1;
                SDL_Rect view;
                SDL_RenderGetScale(renderer, &sx, &sy);
                SDL_RenderGetViewport(renderer, &view);
                const int lx = p.xPixels * logicalW / frame.width, ly = p.yPixels * logicalH / frame.height;
                if (SDL_GetMouseFocus() == window)
                    SDL_WarpMouseInWindow(window, int((view.x + lx) * sx), int((view.y + ly) * sy));
            }
        }
        if (!audioTried && machine.speaker.frequencyHz() != 0) openAudio();
        const SteadyClock::time_point now = SteadyClock::now();
        if (now < nextPresent) continue;
        pc::RowSpan rows;
        if (video.latest(incoming)) {
            rows = pc::Video::renderChanges(incoming, snapshot, frame);
            std::swap(incoming, snapshot);
            incoming.version = snapshot.version; // it holds an older picture: only a newer one is worth copying
        }
        if (!texture || texW != frame.width || texH != frame.width * 3 / 4) {
            if (texture) SDL_DestroyTexture(texture);
            texW = frame.width;
            texH = frame.width * 3 / 4;
            texture = SDL_CreateTexture(renderer, layout.format, SDL_TEXTUREACCESS_STREAMING, texW, texH);
            rows = {0, frame.height};
            redraw = true;
        }
        const SDL_Rect changed = rows.empty() ? SDL_Rect{} : uploadRows(texture, layout, texH, frame, rows);
        if (!redraw && changed.h == 0) continue;
        nextPresent = now + displayFrame;
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        // Only a window that is not 4:3 has borders beside the picture to clear.
        if (outW * logicalH != outH * logicalW) SDL_RenderClear(renderer);
        // In software at the picture's own size the window keeps what it showed: the changed rows are enough.
        if (!redraw && software && outW == texW && outH == texH && logicalW == texW) SDL_RenderCopy(renderer, texture, &changed, &changed);
        else SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        redraw = false;
    }
    programThread.join();
    machine.host = nullptr;
    closeWindow();
    return true;
}

} // namespace host
