// Writes the print font KV520.FNT: 254 records of 11 column bytes, the glyph of code n in record n, bit 7
// of a byte the first dot row along the paper feed. The glyphs are the screen's 8x8 console-font glyphs
// turned for the print head: text runs along the feed and the top of a character lies towards the
// higher columns, so glyph row r becomes column 9 - r (columns 0, 1 and 10 stay blank).
//
// usage: print_font OUTPUT.FNT
#include <cstdio>

#include "platform/font8x8.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: print_font OUTPUT.FNT\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    constexpr int kRecords = 254, kColumns = 11;
    for (int code = 0; code < kRecords; ++code) {
        unsigned char record[kColumns] = {};
        for (int row = 0; row < 8; ++row) record[9 - row] = pc::font8x8[size_t(code)][size_t(row)];
        if (std::fwrite(record, 1, kColumns, out) != kColumns) {
            std::perror(argv[1]);
            return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
