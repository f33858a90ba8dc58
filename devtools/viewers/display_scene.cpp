// Builds one test scene on every layer of the emulated display (two YUV
// planes, OSD areas, an SPU band with a highlight, the RGB layer with its five
// regions and colour key, and the cursor), composes it in the panel, NTSC and
// PAL modes and writes each frame as a BMP file to look at.
//
//   display_scene [prefix]   -> prefix_panel_000000.bmp, prefix_ntsc_000000.bmp, prefix_pal_000000.bmp,
//                               and the second scene (palette, picture controls, gamma, blitter)
//                               as prefix_controls_panel_000000.bmp, ...
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display_scene.h"
#include "zol_lowLevelWin.h"

int main(int argc, char **argv)
{
    std::string prefix = argc > 1 ? argv[1] : "display_scene";
    unsetenv("ORVALITH_CAPTURE");
    if (ZOL_InitLowLevelAPI("display scene") != 0) {
        fprintf(stderr, "cannot initialise the display\n");
        return 1;
    }
    void *base = nullptr;
    ZOL_GetVideoBasePtr(&base);
    const struct {
        unsigned code;
        const char *name;
    } modes[3] = {{0, "panel"}, {12, "ntsc"}, {26, "pal"}};
    int failures = 0;
    for (const auto &m : modes) {
        for (int scene = 0; scene < 2; scene++) {
            if (scene == 0)
                display_scene::BuildDisplayScene(m.code, (unsigned char *)base);
            else
                display_scene::BuildControlsScene(m.code, (unsigned char *)base);
            ZOL_LowLevelAPI_SoftRender();
            g_nDiskWriteFrameID = 0;
            std::string name = prefix + (scene ? "_controls_" : "_") + m.name;
            if (!ZOL_LowLevelAPI_SaveBMP(name.c_str())) {
                fprintf(stderr, "cannot write %s_000000.bmp\n", name.c_str());
                failures++;
            } else {
                printf("%s_000000.bmp\n", name.c_str());
            }
        }
    }
    ZOL_FreeLowLevelAPI(0);
    return failures ? 1 : 0;
}
