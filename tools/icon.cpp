// The desktop icon, drawn from a screenshot of the program: the 4:3 screen averaged down into the middle
// of a square, transparent above and below.
// usage: kv_icon SCREENSHOT.png ICON.png SIZE
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/png.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kv_icon SCREENSHOT.png ICON.png SIZE\n");
        return 2;
    }
    const auto shot = host::readPng(argv[1]);
    const int size = std::atoi(argv[3]);
    if (!shot || shot->width <= 0 || shot->height <= 0 || size < 16) {
        std::fprintf(stderr, "kv_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const int width = size, height = size * 3 / 4, top = (size - height) / 2;
    std::vector<uint32_t> icon(size_t(size) * size, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Every screen pixel under the icon pixel counts once: the thin trace lines stay visible.
            const int x0 = x * shot->width / width, x1 = std::max(x0 + 1, (x + 1) * shot->width / width);
            const int y0 = y * shot->height / height, y1 = std::max(y0 + 1, (y + 1) * shot->height / height);
            unsigned sum[3] = {0, 0, 0}, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    // Packed RGBA keeps red, green, blue, alpha in byte order whatever the machine.
                    const auto* p = reinterpret_cast<const uint8_t*>(&shot->pixels[size_t(sy) * shot->width + sx]);
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                    ++n;
                }
            }
            icon[size_t(top + y) * size + x] = pc::packRgba(uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n));
        }
    }
    if (!host::writePng(argv[2], size, size, icon)) {
        std::fprintf(stderr, "kv_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
