// STAND-IN, deleted when the input module lands: the polls and mouse-cursor calls the dialogs use, with
// the names and meaning of the input module, so that the dialogs build and run before it is merged.
#pragma once
#include <cstdint>

#include "ui/input.h"

namespace kv {

inline constexpr uint8_t kNoKey = 255;
inline constexpr uint8_t kKeyEnter = 13, kKeyEsc = 27, kKeyMiddleButton = 2, kKeySpace = 32;
inline constexpr uint8_t kKeyF1 = 0x3B, kKeyF10 = 0x44;
inline constexpr uint8_t kKeyHome = 0x47, kKeyUp = 0x48, kKeyPgUp = 0x49, kKeyLeft = 0x4B, kKeyRight = 0x4D;
inline constexpr uint8_t kKeyEnd = 0x4F, kKeyDown = 0x50, kKeyPgDn = 0x51, kKeyIns = 0x52, kKeyDel = 0x53;
inline constexpr int16_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

void readKeyboard();
void pollKeyOrMouseMove();
void pollButtonsHeld();
void waitKey();
void discardInput();
void hideMouseCursor();
void setMousePosition(const MouseSample& sample);
bool mouseCursorOnScreen();

} // namespace kv
