// Numbers written into the fixed columns of the modes' result windows and log lines.
#pragma once
#include <string>

#include "ui/dialogs.h"

namespace kv {

// value with decimals decimals, right-aligned in a field of width characters (never cut), written as the
// meter and the number entries write numbers.
inline std::string numberField(double value, int width, int decimals)
{
    std::string text = fixedText(value, decimals);
    if (text.size() < size_t(width)) text.insert(0, size_t(width) - text.size(), ' ');
    return text;
}

} // namespace kv
