// The handheld program around the shell: no question and no window; the
// mode comes from the output the firmware was in; the hardware shows each
// frame by itself at the vertical blank; the second core runs the program
// this build carries.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mikmod.h>

#include "zol_lowlevel.h"
#include "zol_system.h"

// The second core's program as bytes, where the build embeds one.
extern "C" const unsigned char g_ucArm940Program[] __attribute__((weak));
extern "C" const unsigned g_ulArm940ProgramLength __attribute__((weak));

const char *ZOL_Sys_ProgramName(void) { return "TheOrvalith.gpe"; }

int ZOL_Sys_AskMode(void) { return 0; }

int ZOL_Sys_CheckSettings(void)
{
    const char *sound = getenv("ORVALITH_SOUND");
    if (sound && *sound && strcmp(sound, "oss") != 0 && strcmp(sound, "nosound") != 0 && strcmp(sound, "paced") != 0) {
        printf("ORVALITH_SOUND must be oss, nosound or paced, not \"%s\".\n", sound);
        return 1;
    }
    return 0;
}

int ZOL_Sys_Begin(void) { return 0; }

void ZOL_Sys_End(void) {}

unsigned ZOL_Sys_PlayMode(unsigned, unsigned found, int *fullScreen, int *pal)
{
    *fullScreen = found >= 5;
    *pal = found >= 19;
    return found <= 4 ? 0 : (found <= 18 ? 12 : 26);
}

void ZOL_Sys_ShowFrame(void) {}

// The controller shows the title card from the next vertical blank on.
void ZOL_Sys_TitleShown(void) { ZOL_WaitVSync(); }

void ZOL_Sys_FrameDone(void (*)(void)) {}

void ZOL_Sys_CoprocessorProgram(const void **start, unsigned *length)
{
    const bool have = &g_ulArm940ProgramLength != 0 && g_ucArm940Program != 0;
    *start = have ? g_ucArm940Program : 0;
    *length = have ? g_ulArm940ProgramLength : 0;
}

// Half the desktop's rate: half the mixing work for the main core.
unsigned ZOL_Sys_MixFrequency(void) { return 22050; }

// A silent output that plays at the sound device's pace: each update mixes
// the samples of the time passed on the program's clock since the previous
// one (one frame's worth per frame) and drops them. It costs what a real
// output costs the main core, so a profiler counts the music as the
// handheld plays it; libmikmod's own silent driver mixes a fixed 32 KB per
// update instead, racing through the module.
static unsigned s_ulPacedOrigin = 0;         // clock at the start of playing, ms
static unsigned long long s_ullPacedMixed = 0; // sample frames mixed since
static const unsigned kPacedMostFrames = 8192; // an update mixes at most this much (a device's buffer)

static BOOL PacedIsPresent(void) { return 1; }
static void PacedCommandLine(const CHAR *) {}
static int PacedReset(void)
{
    VC_Exit();
    return VC_Init();
}
static int PacedPlayStart(void)
{
    ZOL_GetTime(&s_ulPacedOrigin);
    s_ullPacedMixed = 0;
    return VC_PlayStart();
}

static void PacedUpdate(void)
{
    static SBYTE buffer[4096];
    unsigned now = 0;
    ZOL_GetTime(&now);
    const unsigned long long due = (unsigned long long)(now - s_ulPacedOrigin) * md_mixfreq / 1000u;
    if (due <= s_ullPacedMixed)
        return;
    unsigned long long frames = due - s_ullPacedMixed;
    if (frames > kPacedMostFrames) // fell behind (a stop of the program): a device would have run dry
        frames = kPacedMostFrames;
    s_ullPacedMixed = due;
    const unsigned frameBytes = ((md_mode & DMODE_16BITS) ? 2u : 1u) * ((md_mode & DMODE_STEREO) ? 2u : 1u);
    unsigned long long bytes = frames * frameBytes;
    while (bytes) {
        const unsigned n = bytes < sizeof buffer ? (unsigned)bytes : (unsigned)sizeof buffer;
        VC_WriteBytes(buffer, n);
        bytes -= n;
    }
}

static MDRIVER s_PacedDriver = {0,           "Orvalith paced silence", "1.0",          0,
                                255,         "paced",                 0,              PacedCommandLine,
                                PacedIsPresent, VC_SampleLoad,        VC_SampleUnload, VC_SampleSpace,
                                VC_SampleLength, VC_Init,             VC_Exit,        PacedReset,
                                VC_SetNumVoices, PacedPlayStart,      VC_PlayStop,    PacedUpdate,
                                0,           VC_VoiceSetVolume,       VC_VoiceGetVolume, VC_VoiceSetFrequency,
                                VC_VoiceGetFrequency, VC_VoiceSetPanning, VC_VoiceGetPanning, VC_VoicePlay,
                                VC_VoiceStop, VC_VoiceStopped,        VC_VoiceGetPosition, VC_VoiceRealVolume};

// Sound through the Open Sound System device, or silence where it cannot
// open (ORVALITH_SOUND=oss or nosound insists on one; ORVALITH_SOUND=paced
// picks the paced silent output, for measuring).
int ZOL_Sys_StartSound(unsigned short mode, int *libraryStarted)
{
    *libraryStarted = 0;
    MikMod_RegisterDriver(&drv_oss);
    MikMod_RegisterDriver(&drv_nos);
    MikMod_RegisterDriver(&s_PacedDriver);
    // The paced output only when asked for: nosound never fails before it.
    MDRIVER *const preference[] = {&drv_oss, &drv_nos, &s_PacedDriver};
    const char *forced = getenv("ORVALITH_SOUND");
    for (MDRIVER *d : preference) {
        if (forced && *forced && strcmp(forced, d->Alias) != 0)
            continue;
        int n = 1;
        while (MikMod_DriverByOrdinal(n) && MikMod_DriverByOrdinal(n) != d)
            n++;
        if (!MikMod_DriverByOrdinal(n))
            continue;
        md_mode = mode;
        md_device = (UWORD)n;
        *libraryStarted = 1;
        if (MikMod_Init("") == 0)
            return 0;
        if (forced && *forced)
            return 1;
    }
    if (forced && *forced)
        MikMod_errno = MMERR_INVALID_DEVICE;
    return 1;
}

// The handheld shows its frames on its own screen only.
int ZOL_Sys_VideoStart(const char *, int, unsigned, unsigned)
{
    printf("Recording a video is offered by the desktop program only.\n");
    return 1;
}
int ZOL_Sys_VideoAddFrame(const short *, unsigned, unsigned) { return 1; }
int ZOL_Sys_VideoFinish(int) { return 1; }
