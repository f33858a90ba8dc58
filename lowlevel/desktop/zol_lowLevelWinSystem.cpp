// The desktop program around the shell: the start-up question, SDL, the
// window icon, the presented title card and the composition of every frame.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol_lowLevelWin.h"
#include "zol_lowLevelWinSound.h"
#include "zol_platform.h"
#include "zol_settings.h"
#include "zol_system.h"

static SDL_Surface *s_Icon = 0;

const char *ZOL_Sys_ProgramName(void) { return "TheOrvalith.exe"; }

// Every setting but the simulated handheld's; the sound outputs are the
// program's own (the browser has fewer).
unsigned ZOL_Sys_Settings(const char *const **sounds)
{
    static const char *s_names[8];
    if (!s_names[0]) {
        int count = 0;
        const ZOL_WinSoundOutput *outputs = ZOL_WinSoundOutputs(&count);
        for (int i = 0; i < count && i < 7; i++)
            s_names[i] = outputs[i].driver->Alias;
    }
    *sounds = s_names;
    return ZOL_USES_CLOCK | ZOL_USES_MODE | ZOL_USES_FULLSCREEN | ZOL_USES_SOUND | ZOL_USES_CAPTURE | ZOL_USES_VIDEO |
           ZOL_USES_SDL;
}

// A setting that is present and not empty, or 0 (an empty one counts as unset).
static const char *Setting(const char *name)
{
    const char *v = getenv(name);
    return v && *v ? v : 0;
}

// The start-up question, or its answer from the environment (checked by
// then): ORVALITH_MODE picks the display-mode code (0, 12 or 26) outright,
// ORVALITH_FULLSCREEN=yes|no answers the question.
int ZOL_Sys_AskMode(void)
{
    const char *mode = Setting("ORVALITH_MODE");
    if (mode)
        return ZOL_SettingMode(mode);
    const char *full = Setting("ORVALITH_FULLSCREEN");
    if (full)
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
    // libmikmod has stopped by now; SDL's audio thread ends here.
    ZOL_WinSoundClose();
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

int ZOL_Sys_VideoStart(const char *path, int panel, unsigned expectedFrames, unsigned expectedWork)
{
    return ZOL_WinVideoStart(path, panel, expectedFrames, expectedWork);
}
int ZOL_Sys_VideoAddFrame(const short *pcm, unsigned sampleFrames, unsigned work)
{
    return ZOL_WinVideoAddFrame(pcm, sampleFrames, work);
}
int ZOL_Sys_VideoFinish(int complete) { return ZOL_WinVideoFinish(complete); }
