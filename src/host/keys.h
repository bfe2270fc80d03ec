// Names of keys as scripts and the window host know them, turned into what DOS and the BIOS deliver.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace host {

// One key press as the BIOS would put it in its buffer, with the shift flags held while it is read.
// printScreen: the key raises interrupt 05h instead of entering the buffer.
struct KeyPress {
    pc::KeyStroke stroke{0, 0};
    uint8_t shiftFlags = 0;
    bool printScreen = false;
};

// "a", "A", "?", "enter", "f7", "shift+f7", "alt+p", "ctrl+left", "printscreen", ... ; nullopt for an
// unknown name. A plain printable character stands for itself (shift is implied for upper case and
// shifted symbols). NumLock is taken as on, as the BIOS starts.
std::optional<KeyPress> keyFromName(std::string_view name);

// The key a typed character gives (for "type TEXT"); nullopt for characters no key produces.
std::optional<KeyPress> keyFromCharacter(char c);

} // namespace host
