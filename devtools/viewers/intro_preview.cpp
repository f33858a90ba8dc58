// Plays the terminal and logo intro at 60 frames a second on a virtual clock
// and writes the frames of a chosen stretch as PPM pictures.
//   intro_preview MODE FROM_MS TO_MS STEP_MS OUTPUT_PREFIX
// MODE is a display-mode code (0, 12 or 26). Every frame from 0 ms is painted
// (the terminal's typing depends on it); those at FROM_MS, FROM_MS + STEP_MS,
// ... up to TO_MS are written as OUTPUT_PREFIX_<ms>.ppm.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dp_logo.h"
#include "platform_headless.h"
#include "zol_basictools.h"
#include "zol_lowLevelWin.h"
#include "zol_lowlevel.h"

static void WritePPM(const std::string &path, const unsigned short *px, int w, int h)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int i = 0; i < w * h; i++) {
        const unsigned v = px[i];
        const unsigned char rgb[3] = {(unsigned char)(((v >> 11) & 31) * 255 / 31),
                                      (unsigned char)(((v >> 5) & 63) * 255 / 63), (unsigned char)((v & 31) * 255 / 31)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: intro_preview MODE FROM_MS TO_MS STEP_MS OUTPUT_PREFIX\n");
        return 2;
    }
    const unsigned mode = (unsigned)std::atoi(argv[1]);
    const int from = std::atoi(argv[2]), to = std::atoi(argv[3]), step = std::atoi(argv[4]);
    const std::string prefix = argv[5];
    if (step <= 0 || to < from || to > 66000) {
        std::fprintf(stderr, "need 0 <= FROM_MS <= TO_MS <= 66000 and STEP_MS > 0\n");
        return 2;
    }
    const int W = mode == 0 ? 320 : 360, H = mode == 26 ? 288 : 240;

    Headless_Reset();
    if (ZOL_InitLowLevelAPI("intro_preview") != 0)
        return 1;
    ZOL_PreCalc_SinCos(0, 0);
    ZOL_DP_Logo_Init(mode);
    ZOL_DP_Logo_Reset();

    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    int next = from;
    for (int frame = 0;; frame++) {
        const int t = frame * 1000 / 60;
        const int nextFrame = (frame + 1) * 1000 / 60;
        if (t > to)
            break;
        // Paint exactly the wanted moments, otherwise the 60 Hz ones.
        const bool wanted = next <= to && next >= t && next < nextFrame;
        const int paintAt = wanted ? next : t;
        ZOL_DP_Logo_Paint((unsigned)paintAt, 66000, mode);
        if (wanted) {
            const unsigned short *shown = (const unsigned short *)((unsigned char *)base + g_ulRGBVideoMemOffset);
            char name[32];
            std::snprintf(name, sizeof name, "_%05d.ppm", paintAt);
            WritePPM(prefix + name, shown, W, H);
            next += step;
        }
    }
    ZOL_FreeLowLevelAPI(1);
    return 0;
}
