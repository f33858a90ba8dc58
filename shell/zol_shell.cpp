// The demo shell: start-up, the timeline, the frame loop and shutdown.
#include "zol_shell.h"

#include <signal.h>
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
#include "zol_lowlevel.h"
#include "zol_music.h"
#include "zol_playback.h"
#include "zol_settings.h"
#include "zol_system.h"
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

static bool MusicRunning(bool started, MODULE *player) { return started && player && Player_Active(); }

// The player the frame loop feeds, for the end-of-frame step of the platform.
static bool s_bMusicStarted = false;
static MODULE *s_pPlayer = 0;
static void FeedMusic()
{
    if (MusicRunning(s_bMusicStarted, s_pPlayer))
        MikMod_Update();
}

// SIGINT (Ctrl-C) and SIGTERM (kill) end the demo through the normal
// shutdown, in every program alike. The desktop's window system already
// answers them (SDL turns them into a quit event, which the input reads as
// the exit request); where nothing answers them the shell does, at the next
// frame. A signal the program was started to ignore stays ignored.
static volatile sig_atomic_t s_nStopSignal = 0;
static const int STOP_SIGNALS[] = {SIGINT, SIGTERM};
static bool s_bAnswering[2] = {false, false};
static void OnStopSignal(int sig) { s_nStopSignal = sig; }
static void AnswerStopSignals(bool on)
{
    for (int i = 0; i < 2; i++) {
        if (!on) {
            if (s_bAnswering[i])
                signal(STOP_SIGNALS[i], SIG_DFL);
            s_bAnswering[i] = false;
            continue;
        }
        void (*old)(int) = signal(STOP_SIGNALS[i], OnStopSignal);
        s_bAnswering[i] = old == SIG_DFL;
        if (!s_bAnswering[i] && old != SIG_ERR)
            signal(STOP_SIGNALS[i], old);
    }
}

int ZOL_DemoMain(int argc, char **argv)
{
    // Every line reaches the terminal, file or pipe as it is printed, also
    // when the program is stopped before it ends.
    setvbuf(stdout, 0, _IOLBF, 0);
    // A write past the file-size limit fails (EFBIG) rather than killing the
    // program half-way, so that the writer cleans up and says why.
    signal(SIGXFSZ, SIG_IGN);
    // Likewise a write to a connection the other end has closed (a display
    // that hangs up, an encoder that ended) fails with EPIPE and is reported.
    signal(SIGPIPE, SIG_IGN);
    printf("%s [/?] [/music]\n", ZOL_Sys_ProgramName());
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

    // Every setting is checked before anything opens; one the program does
    // not use is named as ignored.
    const char *const *sounds = 0;
    const unsigned uses = ZOL_Sys_Settings(&sounds);
    ZOL_Playback play;
    if (ZOL_CheckSettings(uses, sounds) != 0 || ZOL_ReadPlayback(&play, (uses & ZOL_USES_VIDEO) != 0) != 0)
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
    const int chosen = ZOL_Sys_AskMode();
    if (chosen < 0)
        return 1;
    const unsigned asked = (unsigned)chosen;

    // Without a display or window the demo cannot run (the reason is printed).
    if (ZOL_Sys_Begin() != 0 || ZOL_InitLowLevelAPI("The Orvalith by Zolvane + Kalmeth + Ostrel") != 0) {
        // Memory, display or settings could not be had; the reason is printed.
        ZOL_FreeLowLevelAPI(1);
        ZOL_Sys_End();
        return 1;
    }
    s_nStopSignal = 0;
    AnswerStopSignals(true);
    if (ZOL_CheckOpen2X(1, 1) == 13) {
        ZOL_FreeLowLevelAPI(1);
        ZOL_Sys_End();
        AnswerStopSignals(false);
        return 0;
    }

    unsigned startMode;
    int startDepth;
    unsigned startClock = 0;
    ZOL_GetDisplayMode(&startMode, &startDepth);
    int fullScreen, pal;
    const unsigned mode = ZOL_Sys_PlayMode(asked, startMode, &fullScreen, &pal);
    if (ZOL_SetDisplayMode(mode, 16) != 0 ||
        (play.video && ZOL_Sys_VideoStart(play.video, play.videoPanel, ZOL_PlaybackFrames(&play),
                                          ZOL_PlaybackExpectedWork(&play)) != 0)) {
        ZOL_FreeLowLevelAPI(1);
        ZOL_Sys_End();
        AnswerStopSignals(false);
        return 1;
    }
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
    ZOL_Sys_TitleShown();

    ZOL_PreCalc_SinCos(0, 0);
    ZOL_TMV_Vol_Initialize(!fullScreen, pal);
    ZOL_TMV_TinyMenu_Initialize(!fullScreen, pal);

    IncMikMod_LoadMainMusic();
    if (extract)
        exit(IncMikMod_ExtractMainMusic());

    MODULE *player = 0;
    bool normalExit = false, reachedEnd = false, coreFailed = false;
    const bool sound = IncMikMod_InitPlayer() == 0;
    if (!sound) {
        // The demo does not play: the run ends as a failure after the common shutdown.
        printf("Could not init sound: %s\n", MikMod_strerror(MikMod_errno));
    } else {
        player = Player_LoadGeneric(&g_MainMusic, 32, 0);
        const void *program;
        unsigned programLength;
        ZOL_Sys_CoprocessorProgram(&program, &programLength);
        if (ZOL_DualCoreStart(program, programLength) != 0) {
            // Without it the light part would wait for ever for its work.
            printf("Could not start the second core: no thread could be created for it.\n");
            coreFailed = true;
        }
    }
    if (sound && !coreFailed) {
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

        bool &musicStarted = s_bMusicStarted;
        musicStarted = false;
        s_pPlayer = player;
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
            if ((state & ZOL_BTN_EXIT) || s_nStopSignal)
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
            ZOL_Sys_FrameDone(FeedMusic);
            if (play.video && t < play.endMs) {
                short pcm[735 * 2]; // the sound of one frame at 60 per second
                IncMikMod_Mix(pcm, 735);
                if (ZOL_Sys_VideoAddFrame(pcm, 735, ZOL_PlaybackFrameWork(&play, t)) != 0)
                    break;
            }
            previous = state;
            reachedEnd = t >= play.endMs;
            if (reachedEnd || ZOL_TMV_TinyMenu_GetState() == 2)
                break;
        }
        normalExit = true;
    }
    const int recorded = play.video ? ZOL_Sys_VideoFinish(reachedEnd) : 0;

    if (normalExit) {
        ZOL_SetYUVVideoPlane(1, 0, 0, 0, 319, 240, 240, 320, 0, 0, 0, 0, 0, 0);
        ZOL_SetYUVVideoPlane(0, 0, 0, 0, 319, 240, 240, 320, 0, 0, 0, 0, 0, 0);
        ZOL_SetSPUPlane(0, 0, 0, 0, 0);
        ZOL_SetOSDPlane(0, 0, 0);
        ZOL_SetYUVVideoPlaneScaler(1, 1, 1024, 1024);
        ZOL_SetYUVVideoPlaneScaler(1, 0, 1024, 1024);
        ZOL_SetYUVVideoPlanePriority(1);
        // The second core may still be adding a light surface into video
        // memory: it finishes that command before the memory is cleared.
        ZOL_WaitArm940T();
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
    // A frame capture that was asked for and failed, a second core that could
    // not start, or a demo that could not play for want of sound, makes the
    // run a failure.
    const int status = ZOL_FreeLowLevelAPI(1) == 0 && recorded == 0 && !coreFailed && sound ? 0 : 1;
    ZOL_Sys_End();
    AnswerStopSignals(false);
    return status;
}
