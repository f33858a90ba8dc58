// Frames as both programs capture them: 24-bit BMP files.
#ifndef TEST_BMP_H
#define TEST_BMP_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// A captured frame: rows top down, 3 bytes a pixel (blue, green, red).
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

// Reads a 24-bit BMP as both programs write them (bottom-up rows, no padding
// since every width they write is a multiple of 4).
inline bool LoadBMP(const std::filesystem::path &path, Image *img)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    auto u32 = [&](size_t at) { return (unsigned)b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (unsigned)b[at + 3] << 24; };
    const int w = (int)u32(18), h = (int)u32(22);
    const size_t row = (size_t)w * 3, off = u32(10);
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || u32(28) >> 16 != 0 || (u32(28) & 0xFFFF) != 24 || row % 4 ||
        b.size() < off + row * h)
        return false;
    img->w = w;
    img->h = h;
    img->px.resize(row * h);
    for (int y = 0; y < h; y++)
        std::copy_n(b.begin() + (long)(off + row * (h - 1 - y)), row, img->px.begin() + (long)(row * y));
    return true;
}

#endif
