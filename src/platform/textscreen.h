// The text screen the program returns to after graphics: its lines go to the host's standard output.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class TextScreen {
public:
    // Writes one line (code page 437 bytes) followed by a line end.
    void writeLine(std::string_view cp437);
    const std::vector<std::string>& lines() const { return lines_; }
    // Where lines go besides the record (the host sets standard output); empty = record only.
    std::function<void(const std::string& utf8)> sink;

private:
    std::vector<std::string> lines_;
};

// Code page 437 to UTF-8, for logs and the text screen.
std::string cp437ToUtf8(std::string_view cp437);

} // namespace pc
