// The mouse driver of the virtual PC (the services of software interrupt 33h the program uses), fed by the host.
//
// Positions are in the driver's coordinates. They equal screen pixels, except on the Hercules card, where
// the driver counts eight units a pixel: the program multiplies what it writes and divides what it reads.
// The host moves the pointer in screen pixels and presses and releases buttons, from any thread.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace pc {

struct Machine;

// Button numbers of the press count service, and the bits of the held-buttons value.
inline constexpr int leftButton = 0, rightButton = 1, middleButton = 2;
inline constexpr int leftHeld = 1, rightHeld = 2, middleHeld = 4;

// AX = 3: where the pointer is and which buttons are held.
struct MouseStatus {
    int x = 0;
    int y = 0;
    int buttons = 0; // leftHeld | rightHeld | middleHeld
};

// AX = 5: presses of one button since the last query, with the position of the last of them.
struct MousePresses {
    int count = 0;
    int x = 0;
    int y = 0;
    int buttons = 0; // held now
};

class Mouse {
public:
    // buttons: 2 or 3. unitsPerPixel: 8 on the Hercules card, else 1. screenWidth and screenHeight
    // (pixels) give the ranges a reset sets.
    Mouse(int buttons, int unitsPerPixel, int screenWidth, int screenHeight);

    // Host side. Moves are in screen pixels; positions stay inside the ranges the program has set.
    void moveBy(int dxPixels, int dyPixels);
    void moveTo(int xPixels, int yPixels);
    void press(int button);
    void release(int button);
    // Where the program last put the pointer (reset or set position) and how often it has done so, so
    // that a window host can bring the desktop's pointer along.
    struct Placement {
        uint64_t count;
        int xPixels, yPixels;
    };
    Placement placement();

    // Driver side.
    int reset();                              // AX = 0: pointer to the middle, full ranges, counts cleared; returns the button count
    MouseStatus status();                     // AX = 3
    void setPosition(int x, int y);           // AX = 4, clamped to the ranges
    MousePresses presses(int button);         // AX = 5; clears the count of that button
    void setHorizontalRange(int min, int max); // AX = 7 (limits in either order)
    void setVerticalRange(int min, int max);   // AX = 8
    // AX = 0Fh: kept for the program to set; host moves are already in pixels, so they do not scale them.
    void setMickeyRatio(int horizontal, int vertical);
    void setRate(int code);                   // AX = 1Ch
    int mickeyRatioX();
    int mickeyRatioY();
    int rate();
    int unitsPerPixel() const { return unitsPerPixel_; }
    // Program side, for the status service's idling: counts reads that found the same status with no
    // other activity (port traffic, drawing) in between; true once the program is plainly waiting.
    bool waitingOnStatus(const MouseStatus& seen, uint64_t activity);
    // Moves, presses and releases the host has delivered so far (any thread may ask).
    uint64_t hostEvents() const { return hostEvents_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> hostEvents_{0};
    void clampLocked();
    std::mutex mutex_;
    int buttons_;
    int unitsPerPixel_;
    int screenWidth_, screenHeight_;
    int x_ = 0, y_ = 0;             // driver units
    int minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
    int held_ = 0;                  // bits leftHeld …
    std::array<MousePresses, 3> presses_{};
    int mickeyX_ = 8, mickeyY_ = 16;
    int rate_ = 4;
    MouseStatus lastRead_{};        // program thread only, for waitingOnStatus
    uint64_t lastReadActivity_ = 0;
    uint32_t unchangedReads_ = 0;
    uint64_t programPlacements_ = 0; // resets and set-position calls
};

// Installs a mouse with the given buttons, in the driver units of the machine's adapter (the video must be
// installed first).
Mouse& installMouse(Machine& machine, int buttons = 2);

// The program's calls. With no mouse installed the reset reports no driver and the others do nothing
// (status and presses report zeros). Status and presses let the host deliver input first.
bool mouseReset(int& buttons);
MouseStatus mouseStatus();
void mouseSetPosition(int x, int y);
MousePresses mousePresses(int button);
void mouseHorizontalRange(int min, int max);
void mouseVerticalRange(int min, int max);
void mouseMickeyRatio(int horizontal, int vertical);
void mouseRate(int code);

} // namespace pc
