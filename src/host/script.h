// Headless scripts: plain lines of input and actions, parsed whole before the run so that a bad line
// stops nothing half-way.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/keys.h"

namespace host {

enum class MouseButton : uint8_t { Left = 0, Right = 1, Middle = 2 };

struct ScriptStep {
    enum class Kind { Key, Type, Wait, Quit, MouseMove, MouseDown, MouseUp, MouseClick, Screenshot, Mark, Printer, Cable, Resources };
    Kind kind;
    int line = 0;             // line number in the script, for messages
    KeyPress key;             // Key
    std::string text;         // Type: the characters; Screenshot: the file; Mark: the text; Printer: the
                              // condition (ready, offline, busy, paperout); Cable: printer or instrument
    uint64_t waitUs = 0;      // Wait; Printer: how long the condition lasts (0: until changed)
    MouseButton button = MouseButton::Left;
    bool hasPosition = false; // MouseClick with X Y
    int x = 0, y = 0;         // MouseMove, MouseClick
};

struct Script {
    std::vector<ScriptStep> steps;
    std::string error; // "line N: ..." when the script could not be read
};

Script parseScript(const std::string& text);
Script loadScript(const std::string& path);

} // namespace host
