// Buffered reading of a file through the DOS services, byte by byte or line by line: the help viewer's
// index and text, the document viewer's plotter commands.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace kv {

// Owns the file from open until it goes out of scope. A read error counts as the end of the file.
class DosReader {
public:
    DosReader() = default;
    ~DosReader();
    DosReader(const DosReader&) = delete;
    DosReader& operator=(const DosReader&) = delete;

    // Opens the file for reading; returns the DOS result.
    uint16_t open(const std::string& path);
    // Moves to a byte position; a position the file refuses reads as the end of the file.
    void seek(uint32_t position);
    // The next line without its CR LF, keeping at most `longest` characters; false at the end of the file.
    bool readLine(std::string& line, size_t longest);
    // The next byte, or -1 at the end of the file.
    int readByte();
    // Bytes handed out by readByte and readLine since the file was opened or last positioned.
    uint32_t bytesRead() const { return bytesRead_; }

private:
    static constexpr uint16_t kChunk = 512;
    uint16_t handle_ = 0;
    bool open_ = false;
    bool ended_ = false;
    std::array<uint8_t, kChunk> buffer_{};
    uint16_t fill_ = 0, used_ = 0;
    uint32_t bytesRead_ = 0;
};

} // namespace kv
