// Buffered reading of a file through the DOS services.
#include "ui/dos_reader.h"

#include <algorithm>

#include "platform/dos.h"

namespace kv {

DosReader::~DosReader()
{
    // Only a file that opened is closed; a default-made reader, or one whose open failed, holds no
    // handle.
    if (open_) pc::dos().close(handle_);
}

uint16_t DosReader::open(const std::string& path)
{
    const uint16_t r = pc::dos().open(path, pc::DosOpenMode::read, handle_);
    open_ = r == pc::kDosOk;
    // A failed open counts as the end, so readByte and readLine report an empty file instead of
    // reading the handle.
    ended_ = !open_;
    return r;
}

void DosReader::seek(uint32_t position)
{
    uint32_t at = 0;
    // Emptying the buffer makes the next readByte fetch from the new position; a seek that
    // succeeds also clears an earlier end.
    fill_ = used_ = 0;
    bytesRead_ = 0;
    ended_ = pc::dos().seek(handle_, int32_t(std::min<uint32_t>(position, 0x7FFFFFFF)), pc::DosSeekFrom::start, at) != pc::kDosOk;
}

bool DosReader::readLine(std::string& line, size_t longest)
{
    line.clear();
    bool any = false;
    for (;;) {
        const int b = readByte();
        if (b < 0) break;
        any = true;
        if (b == '\n') break;
        // Bytes past the limit are still read, so the rest of a long line is used up and the next
        // call starts at the following line.
        if (line.size() < longest + 1) line.push_back(char(b)); // one more, for a CR at the limit
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > longest) line.resize(longest);
    return any;
}

int DosReader::readByte()
{
    if (used_ == fill_) {
        if (ended_) return -1;
        uint16_t done = 0;
        // A read error and a read of zero bytes both end the file, and it stays ended until the
        // next seek.
        if (pc::dos().read(handle_, buffer_.data(), kChunk, done) != pc::kDosOk || done == 0) {
            ended_ = true;
            return -1;
        }
        fill_ = done;
        used_ = 0;
    }
    ++bytesRead_;
    return buffer_[used_++];
}

} // namespace kv
