// The desktop program around the shell: the start-up question, SDL, the
// window icon, the presented title card and the composition of every frame.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol_lowLevelWin.h"
#include "zol_platform.h"
#include "zol_system.h"

static SDL_Surface *s_Icon = 0;

const char *ZOL_Sys_ProgramName(void) { return "TheOrvalith.exe"; }

// The start-up question, or its answer from the environment:
// ORVALITH_MODE picks the display-mode code (0, 12 or 26) outright,
// ORVALITH_FULLSCREEN=yes|no answers the question.
int ZOL_Sys_AskMode(void)
{
    const char *mode = getenv("ORVALITH_MODE");
    if (mode && *mode) {
        if (strcmp(mode, "0") == 0 || strcmp(mode, "12") == 0 || strcmp(mode, "26") == 0)
            return atoi(mode);
        printf("ORVALITH_MODE must be 0 (panel 320x240), 12 (NTSC 360x240) or 26 (PAL 360x288), not \"%s\".\n",
               mode);
        return -1;
    }
    const char *full = getenv("ORVALITH_FULLSCREEN");
    if (full && *full)
        return strcmp(full, "yes") == 0 ? 12 : 0;
    const int yes = PLAT_AskYesNo("The Orvalith", "Do you want to see it in Fullscreen?\nYes: Fullscreen (TV-NTSC "
                                                  "360x240), No: GP2X F200 (LCD 320x240)");
    return yes < 0 ? -1 : yes ? 12 : 0; // -1: the question was closed unanswered
}

static SDL_Surface *MakeIcon()
{
    SDL_Surface *icon = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 32, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!icon)
        return 0;
    for (int y = 0; y < 32; y++) {
        Uint32 *row = (Uint32 *)((Uint8 *)icon->pixels + y * icon->pitch);
        for (int x = 0; x < 32; x++) {
            unsigned v = DEMOICON[y * 32 + x];
            row[x] = (~v & 0xFF000000u) | (v & 0x00FFFFFFu);
        }
    }
    return icon;
}

int ZOL_Sys_Begin(void)
{
    int r = PLAT_Init();
    s_Icon = MakeIcon();
    if (s_Icon)
        PLAT_SetIcon(s_Icon);
    PLAT_ShowCursor(1);
    return r;
}

void ZOL_Sys_End(void)
{
    if (s_Icon)
        SDL_FreeSurface(s_Icon);
    s_Icon = 0;
    PLAT_Quit();
}

unsigned ZOL_Sys_PlayMode(unsigned asked, unsigned, int *fullScreen, int *pal)
{
    *fullScreen = asked != 0;
    *pal = asked == 26;
    return asked;
}

void ZOL_Sys_ShowFrame(void) { ZOL_LowLevelAPI_SoftRender(); }

void ZOL_Sys_TitleShown(void)
{
    ZOL_LowLevelAPI_SoftRender();
    ZOL_DelayMS(1500);
}

void ZOL_Sys_FrameDone(void (*feed)(void))
{
    feed();
    ZOL_LowLevelAPI_SoftRender();
    ZOL_DelayMS(1);
    feed();
}

void ZOL_Sys_CoprocessorProgram(const void **start, unsigned *length)
{
    *start = 0;
    *length = 0;
}

int ZOL_Sys_VideoStart(const char *path, int panel, unsigned expectedFrames)
{
    return ZOL_WinVideoStart(path, panel, expectedFrames);
}
int ZOL_Sys_VideoAddFrame(const short *pcm, unsigned sampleFrames) { return ZOL_WinVideoAddFrame(pcm, sampleFrames); }
int ZOL_Sys_VideoFinish(int complete) { return ZOL_WinVideoFinish(complete); }
