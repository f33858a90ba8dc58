// The music's way out on the desktop backend: libmikmod started on the first
// output of the program's list that works, and the output through SDL's audio.
#include <atomic>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL.h>

#include "zol_lowLevelWinSound.h"
#include "zol_system.h"

// ---- Sound through SDL's audio thread ----
// libmikmod holds its own lock while it starts, stops and shuts down its
// driver, and SDL's audio thread holds SDL's audio lock while it asks for
// sound. A driver that called SDL from inside libmikmod (as libmikmod's own
// SDL driver does: the device opens inside MikMod_Init, playback starts inside
// Player_Start) would take the two locks in the order opposite to the audio
// thread's, which can deadlock. So SDL's device is opened, started and closed
// here, outside libmikmod; the driver only marks whether it plays, and the
// audio thread takes libmikmod's lock inside SDL's: one order only.
static std::atomic<bool> s_bSdlMixerReady(false), s_bSdlPlaying(false);
static bool s_bSdlAudioOpen = false, s_bSdlAudioStarted = false;

static void SdlAudioCallback(void *, Uint8 *stream, int len)
{
    if (s_bSdlPlaying.load(std::memory_order_acquire)) {
        const BOOL paused = Player_Paused();
        MikMod_Lock();
        ULONG done = 0;
        if (s_bSdlMixerReady.load(std::memory_order_relaxed) && s_bSdlPlaying.load(std::memory_order_relaxed))
            done = paused ? VC_SilenceBytes((SBYTE *)stream, (ULONG)len) : VC_WriteBytes((SBYTE *)stream, (ULONG)len);
        MikMod_Unlock();
        if (done < (ULONG)len)
            memset(stream + done, 0, (size_t)len - done);
        return;
    }
    memset(stream, 0, (size_t)len);
}

static int SdlAudioOpen(void)
{
    // SDL's audio is started here unless the platform has started it, and
    // then also ended here.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return 1;
        s_bSdlAudioStarted = true;
    }
    SDL_AudioSpec want;
    memset(&want, 0, sizeof want);
    want.freq = md_mixfreq;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = SdlAudioCallback;
    s_bSdlAudioOpen = SDL_OpenAudio(&want, 0) == 0; // SDL converts to what the device takes
    if (!s_bSdlAudioOpen) {
        ZOL_WinSoundClose();
        return 1;
    }
    SDL_PauseAudio(0); // silence until the driver plays
    return 0;
}

void ZOL_WinSoundClose(void)
{
    if (s_bSdlAudioOpen)
        SDL_CloseAudio();
    s_bSdlAudioOpen = false;
    if (s_bSdlAudioStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s_bSdlAudioStarted = false;
}

// Called by libmikmod under its lock: no SDL calls here.
static int SdlDriverInit(void)
{
    if (VC_Init())
        return 1;
    s_bSdlMixerReady.store(true, std::memory_order_release);
    return 0;
}
static void SdlDriverExit(void)
{
    s_bSdlPlaying.store(false, std::memory_order_release);
    s_bSdlMixerReady.store(false, std::memory_order_release);
    VC_Exit();
}
static int SdlDriverPlayStart(void)
{
    if (VC_PlayStart())
        return 1;
    s_bSdlPlaying.store(true, std::memory_order_release);
    return 0;
}
static void SdlDriverPlayStop(void)
{
    s_bSdlPlaying.store(false, std::memory_order_release);
    VC_PlayStop();
}
static int SdlDriverReset(void) { return 0; }
static BOOL SdlDriverIsPresent(void) { return s_bSdlAudioOpen; }
static void SdlDriverCommandLine(const CHAR *) {}
static void SdlDriverUpdate(void) {} // SDL's audio thread asks for the sound

static MDRIVER s_SdlDriver = {0,
                              "SDL audio (Orvalith)",
                              "1.0",
                              0,
                              255,
                              "sdl",
                              0,
                              SdlDriverCommandLine,
                              SdlDriverIsPresent,
                              VC_SampleLoad,
                              VC_SampleUnload,
                              VC_SampleSpace,
                              VC_SampleLength,
                              SdlDriverInit,
                              SdlDriverExit,
                              SdlDriverReset,
                              VC_SetNumVoices,
                              SdlDriverPlayStart,
                              SdlDriverPlayStop,
                              SdlDriverUpdate,
                              0,
                              VC_VoiceSetVolume,
                              VC_VoiceGetVolume,
                              VC_VoiceSetFrequency,
                              VC_VoiceGetFrequency,
                              VC_VoiceSetPanning,
                              VC_VoiceGetPanning,
                              VC_VoicePlay,
                              VC_VoiceStop,
                              VC_VoiceStopped,
                              VC_VoiceGetPosition,
                              VC_VoiceRealVolume};

static int DriverNumber(MDRIVER *driver)
{
    for (int n = 1;; n++) {
        MDRIVER *d = MikMod_DriverByOrdinal(n);
        if (!d)
            return 0;
        if (d == driver)
            return n;
    }
}

MDRIVER *ZOL_WinSdlSoundDriver(void) { return &s_SdlDriver; }

// Starts libmikmod on one output; one with a check only when its device opens.
static int InitOn(const ZOL_WinSoundOutput &output, UWORD mode, int *libraryStarted)
{
    MDRIVER *const driver = output.driver;
    const int n = DriverNumber(driver);
    if (!n) {
        MikMod_errno = MMERR_INVALID_DEVICE;
        return 1;
    }
    if (output.opens && !output.opens()) {
        MikMod_errno = MMERR_OPENING_AUDIO;
        return 1;
    }
    if (driver == &s_SdlDriver && SdlAudioOpen() != 0) {
        MikMod_errno = MMERR_OPENING_AUDIO;
        return 1;
    }
    md_mode = mode;
    md_device = (UWORD)n;
    *libraryStarted = 1;
    if (MikMod_Init("") == 0)
        return 0;
    if (driver == &s_SdlDriver)
        ZOL_WinSoundClose();
    return 1;
}

unsigned ZOL_Sys_MixFrequency(void) { return 44100; }

int ZOL_Sys_StartSound(unsigned short mode, int *libraryStarted)
{
    *libraryStarted = 0;
    int count = 0;
    const ZOL_WinSoundOutput *outputs = ZOL_WinSoundOutputs(&count);
    for (int i = 0; i < count; i++)
        MikMod_RegisterDriver(outputs[i].driver);

    // libmikmod's own detection would stop at the first driver that says it
    // is present, even when that one then fails to start: each is tried here.
    const char *forced = getenv("ORVALITH_SOUND");
    if (forced && !*forced)
        forced = 0;
    bool known = !forced;
    for (int i = 0; i < count; i++)
        known = known || strcmp(forced, outputs[i].driver->Alias) == 0;
    if (!known) {
        printf("ORVALITH_SOUND names no sound output of this program.\n");
        MikMod_errno = MMERR_INVALID_DEVICE;
        return 1;
    }

    ZOL_WinSoundQuiet(1);
    int result = 1;
    for (int i = 0; i < count; i++) {
        const ZOL_WinSoundOutput &o = outputs[i];
        if (forced && strcmp(forced, o.driver->Alias) != 0)
            continue;
        result = InitOn(o, mode, libraryStarted);
        if (result == 0) {
            if (o.name)
                printf("Sound output: %s\n", o.name);
            else if (forced)
                printf("Sound output: none (ORVALITH_SOUND=nosound)\n");
            else
                printf("No sound output could start: the demo plays silently.\n");
            break;
        }
    }
    ZOL_WinSoundQuiet(0);
    return result;
}

