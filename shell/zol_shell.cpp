// The demo shell: start-up, the timeline, the frame loop and shutdown.
#include "zol_shell.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mikmod.h>

#include "dp_3dpart.h"
#include "dp_Fract.h"
#include "dp_iiblobs.h"
#include "dp_lightShadow.h"
#include "dp_linePhysic.h"
#include "dp_logo.h"
#include "dp_particles.h"
#include "dp_splashzol.h"
#include "dp_testPart.h"
#include "dp_twister.h"
#include "dp_voxel.h"
#include "zol_basictools.h"
#include "zol_lowLevelDbg.h"
#include "zol_lowLevelWin.h"
#include "zol_music.h"
#include "zol_platform.h"
#include "zol_playback.h"
#include "zol_tinymenu_vol.h"

const ZOL_TimelineEntry g_ZOL_TIMELINE[ZOL_TIMELINE_ENTRIES] = {
    {0, 0, ZOL_DP_SplashZol_Reset, ZOL_DP_SplashZol_Init, ZOL_DP_SplashZol_Paint},
    {305000, 305000, ZOL_DP_TestPart_Reset, ZOL_DP_TestPart_Init, ZOL_DP_TestPart_Paint},
    {305000, 305000, ZOL_DP_Particles_Reset, ZOL_DP_Particles_Init, ZOL_DP_Particles_Paint},
    {156000, 156000, ZOL_DP_LinePhysic_Reset, ZOL_DP_LinePhysic_Init, ZOL_DP_LinePhysic_Paint},
    {106000, 156000, ZOLKALMETH_DP_3DPart_Reset, ZOLKALMETH_DP_3DPart_Init, ZOLKALMETH_DP_3DPart_Paint},
    {176000, 204000, OSTREL_DP_Voxel_Reset, OSTREL_DP_Voxel_Init, OSTREL_DP_Voxel_Paint},
    {238000, 305000, OSTREL_DP_Twister_Reset, OSTREL_DP_Twister_Init, OSTREL_DP_Twister_Paint},
    {204000, 238000, ZOL_DP_Fract_Reset, ZOL_DP_Fract_Init, ZOL_DP_Fract_Paint},
    {156000, 176000, ZOL_DP_IIBlobs_Reset, ZOL_DP_IIBlobs_Init, ZOL_DP_IIBlobs_Paint},
    {66000, 106000, ZOL_DP_LightShadow_Reset, ZOL_DP_LightShadow_Init, ZOL_DP_LightShadow_Paint},
    {0, 66000, ZOL_DP_Logo_Reset, ZOL_DP_Logo_Init, ZOL_DP_Logo_Paint},
};

// The start-up question, or its answer from the environment:
// ORVALITH_MODE picks the display-mode code (0, 12 or 26) outright,
// ORVALITH_FULLSCREEN=yes|no answers the question. -1 when the user closed
// the question instead of answering it.
static int ChooseMode()
{
    const char *mode = getenv("ORVALITH_MODE");
    if (mode && *mode) {
        int m = atoi(mode);
        if (m == 0 || m == 12 || m == 26)
            return m;
        printf("ORVALITH_MODE must be 0, 12 or 26; using 0.\n");
        return 0;
    }
    const char *full = getenv("ORVALITH_FULLSCREEN");
    if (full && *full)
        return strcmp(full, "yes") == 0 ? 12 : 0;
    const int yes = PLAT_AskYesNo("The Orvalith", "Do you want to see it in Fullscreen?\nYes: Fullscreen (TV-NTSC "
                                                  "360x240), No: GP2X F200 (LCD 320x240)");
    return yes < 0 ? -1 : yes ? 12 : 0;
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

// Leaves before the demo plays: releases what start-up has taken so far.
static int EndEarly(SDL_Surface *icon, int status)
{
    ZOL_FreeLowLevelAPI(1);
    if (icon)
        SDL_FreeSurface(icon);
    PLAT_Quit();
    return status;
}

static bool MusicRunning(bool started, MODULE *player) { return started && player && Player_Active(); }

int ZOL_DemoMain(int argc, char **argv)
{
    printf("TheOrvalith.exe [/?] [/music]\n");
    bool extract = false;
    if (argc >= 2) {
        if (strcmp(argv[1], "/?") == 0) {
            puts("  /?       HELP (this note)");
            puts("  /music   Extract music module to disk.\n");
            return 0;
        }
        if (strcmp(argv[1], "/MUSIC") == 0)
            extract = true;
    }

    ZOL_Playback play;
    if (ZOL_ReadPlayback(&play) != 0)
        return 1;
    // A recording plays unseen on the fixed clock; its layout sets the mode.
    if (play.video) {
        setenv("ORVALITH_CLOCK", "fixed", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const char *tv = getenv("ORVALITH_MODE");
        setenv("ORVALITH_MODE", play.videoPanel ? "0" : tv && strcmp(tv, "26") == 0 ? "26" : "12", 1);
        IncMikMod_SetRecording(1);
    }

    unsigned clock = (unsigned)ZOL_ParseConfig("config.txt");
    const int chosen = ChooseMode();
    if (chosen < 0) {
        PLAT_Quit();
        return 0;
    }
    const unsigned mode = (unsigned)chosen;
    bool fullScreen = mode != 0;

    // Without a window the demo cannot run (the platform has said why).
    if (PLAT_Init() != 0)
        return 1;
    SDL_Surface *icon = MakeIcon();
    if (icon)
        PLAT_SetIcon(icon);
    PLAT_ShowCursor(1);

    if (ZOL_InitLowLevelAPI("The Orvalith by Zolvane + Kalmeth + Ostrel") != 0)
        return EndEarly(icon, 1);
    if (ZOL_CheckOpen2X(1, 1) == 13)
        return EndEarly(icon, 0);

    unsigned startMode;
    int startDepth;
    unsigned startClock = 0;
    ZOL_GetDisplayMode(&startMode, &startDepth);
    if (ZOL_SetDisplayMode(mode, 16) != 0)
        return EndEarly(icon, 1);
    if (play.video && ZOL_WinVideoStart(play.video, play.videoPanel, (play.endMs - play.startMs) * 60u / 1000u) != 0)
        return EndEarly(icon, 1);
    if (fullScreen)
        ZOL_SetTvInterlace(0);
    if (clock) {
        ZOL_GetCPUClock(&startClock);
        if (clock < 175)
            clock = 175;
        if (clock > 266)
            clock = 266;
        ZOL_SetCPUClock(clock);
    }

    // Title card.
    ZOL_DbgClrScr(0, 0);
    ZOL_DbgColor(1, 0);
    // 26 characters: from column 14 the names end on the last column instead
    // of spilling their final letter onto the next row.
    ZOL_DbgGotoXY(14, 23);
    ZOL_DbgPrint("Zolvane - Kalmeth - Ostrel");
    ZOL_DbgDrawScr(0, ZOL_RGB_FRAME0);
    ZOL_SetRGBStartAddress(ZOL_RGB_FRAME0);
    ZOL_LowLevelAPI_SoftRender();
    ZOL_DelayMS(1500);

    ZOL_PreCalc_SinCos(0, 0);
    const int pal = mode == 26;
    ZOL_TMV_Vol_Initialize(!fullScreen, pal);
    ZOL_TMV_TinyMenu_Initialize(!fullScreen, pal);

    IncMikMod_LoadMainMusic();
    if (extract)
        exit(IncMikMod_ExtractMainMusic());

    MODULE *player = 0;
    bool normalExit = false, reachedEnd = false;
    if (IncMikMod_InitPlayer() != 0) {
        printf("Could not init sound: %s\n", MikMod_strerror(MikMod_errno));
    } else {
        player = Player_LoadGeneric(&g_MainMusic, 32, 0);
        ZOL_DualCoreStart(0, 0);
        for (const ZOL_TimelineEntry &e : g_ZOL_TIMELINE)
            e.Init(mode);
        for (const ZOL_TimelineEntry &e : g_ZOL_TIMELINE)
            e.Reset();

        // One entry on its own plays in a window of its own length.
        const ZOL_TimelineEntry *timeline = g_ZOL_TIMELINE;
        int entries = ZOL_TIMELINE_ENTRIES;
        ZOL_TimelineEntry single;
        if (play.part >= 0) {
            single = g_ZOL_TIMELINE[play.part];
            single.start = play.startMs;
            single.end = play.endMs;
            timeline = &single;
            entries = 1;
        }

        bool musicStarted = false;
        unsigned previous = 0;
        ZOL_TMV_Start_Absolute_Timer();
        for (;;) {
            unsigned t = play.startMs + ZOL_TMV_Retrieve_Absolute_Timer();
            if (!musicStarted && player && t > 2249) {
                Player_Start(player);
                Player_SetVolume((SWORD)ZOL_TMV_Vol_GetVolume());
                // A run that starts late joins the music where the demo is.
                if (play.startMs > 2250)
                    IncMikMod_Skip(t - 2250);
                musicStarted = true;
            }
            unsigned state;
            ZOL_GetGP2XInputState(&state);
            if (state & ZOL_BTN_EXIT)
                break;
            ZOL_TMV_HandleVolAndTinyMenu(state, previous);
            if (ZOL_TMV_TinyMenu_GetState() == 0) {
                for (int i = 0; i < entries; i++) {
                    const ZOL_TimelineEntry &e = timeline[i];
                    if (e.start <= t && t < e.end)
                        e.Paint(t - e.start, e.end - e.start, mode);
                }
                if (MusicRunning(musicStarted, player))
                    MikMod_Update();
            }
            ZOL_WaitVSync();
            if (MusicRunning(musicStarted, player))
                MikMod_Update();
            ZOL_LowLevelAPI_SoftRender();
            if (play.video && t < play.endMs) {
                short pcm[735 * 2]; // the sound of one frame at 60 per second
                IncMikMod_Mix(pcm, 735);
                if (ZOL_WinVideoAddFrame(pcm, 735) != 0)
                    break;
            }
            ZOL_DelayMS(1);
            if (MusicRunning(musicStarted, player))
                MikMod_Update();
            previous = state;
            reachedEnd = t >= play.endMs;
            if (reachedEnd || ZOL_TMV_TinyMenu_GetState() == 2)
                break;
        }
        normalExit = true;
    }
    const int status = play.video ? ZOL_WinVideoFinish(reachedEnd) : 0;

    if (normalExit) {
        ZOL_SetYUVVideoPlane(1, 0, 0, 0, 319, 240, 240, 320, 0, 0, 0, 0, 0, 0);
        ZOL_SetYUVVideoPlane(0, 0, 0, 0, 319, 240, 240, 320, 0, 0, 0, 0, 0, 0);
        ZOL_SetSPUPlane(0, 0, 0, 0, 0);
        ZOL_SetOSDPlane(0, 0, 0);
        ZOL_SetYUVVideoPlaneScaler(1, 1, 1024, 1024);
        ZOL_SetYUVVideoPlaneScaler(1, 0, 1024, 1024);
        ZOL_SetYUVVideoPlanePriority(1);
        ZOL_HwBitBlt(0, 720, 720, 576, 0, 720, 0, 0, 0, 0);
        ZOL_SetRGBStartAddress(0);
        ZOL_SetRGBRegionOperation(5, 1, 1, 0, 0, 0, 0, 0, 0);
        for (int n = 1; n <= 4; n++)
            ZOL_SetRGBRegionOperation(n, 0, 0, 0, 0, 0, 0, 0, 0);
        ZOL_WaitVSync();
        if (fullScreen)
            ZOL_SetTvInterlace(1);
    }
    ZOL_DualCoreStop();
    IncMikMod_Shutdown(player);
    if (clock)
        ZOL_SetCPUClock(startClock);
    ZOL_SetRGBRegionOperation(5, 1, 1, 0, 0, 0, 0, 0, 0);
    ZOL_SetDisplayMode(startMode, startDepth);
    ZOL_FreeLowLevelAPI(1);
    if (icon)
        SDL_FreeSurface(icon);
    PLAT_Quit();
    return status;
}
