// The desktop program around the shell: the start-up question, SDL, the
// window icon, the presented title card and the composition of every frame.
#include <dlfcn.h>
#include <atomic>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mikmod.h>

#include "zol_lowLevelWin.h"
#include "zol_platform.h"
#include "zol_system.h"

static SDL_Surface *s_Icon = 0;
static void SdlAudioClose(void);

const char *ZOL_Sys_ProgramName(void) { return "TheOrvalith.exe"; }

// A setting that is present and not empty, or 0 (an empty one counts as unset).
static const char *Setting(const char *name)
{
    const char *v = getenv(name);
    return v && *v ? v : 0;
}

static bool OneOf(const char *value, const char *const *allowed)
{
    for (; *allowed; allowed++)
        if (strcmp(value, *allowed) == 0)
            return true;
    return false;
}

static bool ModeRefused(const char *mode)
{
    static const char *const modes[] = {"0", "12", "26", 0};
    if (OneOf(mode, modes))
        return false;
    printf("ORVALITH_MODE must be 0 (panel 320x240), 12 (NTSC 360x240) or 26 (PAL 360x288), not \"%s\".\n", mode);
    return true;
}

int ZOL_Sys_CheckSettings(void)
{
    static const char *const yesNo[] = {"yes", "no", 0};
    static const char *const sounds[] = {"sdl", "pulseaudio", "alsa", "nosound", 0};
    const char *v;
    if ((v = Setting("ORVALITH_CLOCK")) && strcmp(v, "fixed") != 0) {
        printf("ORVALITH_CLOCK must be fixed (or unset for the real clock), not \"%s\".\n", v);
        return 1;
    }
    if ((v = Setting("ORVALITH_MODE")) && ModeRefused(v))
        return 1;
    if ((v = Setting("ORVALITH_FULLSCREEN")) && !OneOf(v, yesNo)) {
        printf("ORVALITH_FULLSCREEN must be yes or no, not \"%s\".\n", v);
        return 1;
    }
    if ((v = Setting("ORVALITH_SOUND")) && !OneOf(v, sounds)) {
        printf("ORVALITH_SOUND must be sdl, pulseaudio, alsa or nosound, not \"%s\".\n", v);
        return 1;
    }
    if ((v = Setting("ORVALITH_CAPTURE")) && strlen(v) > sizeof g_strSaveFilePath - 1) {
        printf("ORVALITH_CAPTURE must be a file name prefix of at most %u characters, not %u.\n",
               (unsigned)(sizeof g_strSaveFilePath - 1), (unsigned)strlen(v));
        return 1;
    }
    if ((v = Setting("ORVALITH_CAPTURE_EVERY")) && ZOL_WinParseCaptureEvery(v) < 1) {
        printf("ORVALITH_CAPTURE_EVERY must be a whole number from 1 to %d, not \"%s\".\n", ZOL_CAPTURE_EVERY_MAX, v);
        return 1;
    }
    return 0;
}

// The start-up question, or its answer from the environment:
// ORVALITH_MODE picks the display-mode code (0, 12 or 26) outright,
// ORVALITH_FULLSCREEN=yes|no answers the question.
int ZOL_Sys_AskMode(void)
{
    const char *mode = Setting("ORVALITH_MODE");
    if (mode)
        return ModeRefused(mode) ? -1 : atoi(mode);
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
    SdlAudioClose();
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

// ---- Sound ---------------------------------------------------------------------------------

// libasound reports every failure on standard error, eight lines for one
// missing sound card, whether libmikmod's ALSA driver or SDL's opens it.
// While the outputs are tried those reports are kept quiet; the outcome is
// told in one line instead.
typedef void (*AlsaErrorHandler)(const char *, int, const char *, int, const char *, ...);
typedef int (*AlsaSetHandler)(AlsaErrorHandler);
static void AlsaQuiet(const char *, int, const char *, int, const char *, ...) {}

static void *s_pAlsaLib = 0;

static AlsaSetHandler AlsaHandlerSetter(void)
{
    if (!s_pAlsaLib)
        s_pAlsaLib = dlopen("libasound.so.2", RTLD_NOW);
    return s_pAlsaLib ? (AlsaSetHandler)dlsym(s_pAlsaLib, "snd_lib_error_set_handler") : 0;
}

static void AlsaReports(bool on)
{
    AlsaSetHandler set = AlsaHandlerSetter();
    if (set)
        set(on ? 0 : AlsaQuiet);
}

// libmikmod's ALSA driver aborts the process (through libasound's assertion
// on a null handle) when ALSA has no default output it can open, so ALSA is
// only tried after the same device has been seen to open.
static int AlsaDefaultOpens(void)
{
    AlsaHandlerSetter();
    if (!s_pAlsaLib)
        return 0;
    typedef int (*OpenFn)(void **, const char *, int, int);
    typedef int (*CloseFn)(void *);
    OpenFn open = (OpenFn)dlsym(s_pAlsaLib, "snd_pcm_open");
    CloseFn close = (CloseFn)dlsym(s_pAlsaLib, "snd_pcm_close");
    if (!open || !close)
        return 0;
    void *pcm = 0;
    const int playback = 0, nonBlocking = 1;
    if (open(&pcm, "default", playback, nonBlocking) != 0 || !pcm)
        return 0;
    close(pcm);
    return 1;
}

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
        SdlAudioClose();
        return 1;
    }
    SDL_PauseAudio(0); // silence until the driver plays
    return 0;
}

static void SdlAudioClose(void)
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

// Starts libmikmod on one driver; ALSA only when its device opens.
static int InitOn(MDRIVER *driver, UWORD mode, int *libraryStarted)
{
    const int n = DriverNumber(driver);
    if (!n) {
        MikMod_errno = MMERR_INVALID_DEVICE;
        return 1;
    }
    if (driver == &drv_alsa && !AlsaDefaultOpens()) {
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
        SdlAudioClose();
    return 1;
}

unsigned ZOL_Sys_MixFrequency(void) { return 44100; }

int ZOL_Sys_StartSound(unsigned short mode, int *libraryStarted)
{
    *libraryStarted = 0;
    MikMod_RegisterDriver(&drv_pulseaudio);
    MikMod_RegisterDriver(&drv_alsa);
    MikMod_RegisterDriver(&s_SdlDriver);
    MikMod_RegisterDriver(&drv_nos);

    // SDL comes first: it mixes on SDL's audio thread (which itself reaches
    // PulseAudio, PipeWire or ALSA), whereas libmikmod's PulseAudio and ALSA
    // drivers mix inside MikMod_Update and block until the device takes the
    // data, which would hold the frame loop to the pace of the sound. The
    // silent driver comes last, so that a machine without sound output still
    // shows the demo. (libmikmod's own detection would stop at the first
    // driver that says it is present, even when that one then fails to start.)
    static const struct {
        MDRIVER *driver;
        const char *name;
    } outputs[] = {{&s_SdlDriver, "SDL"}, {&drv_pulseaudio, "PulseAudio"}, {&drv_alsa, "ALSA"}, {&drv_nos, 0}};
    const char *forced = getenv("ORVALITH_SOUND");
    if (forced && !*forced)
        forced = 0;
    bool known = !forced;
    for (const auto &o : outputs)
        known = known || strcmp(forced, o.driver->Alias) == 0;
    if (!known) {
        printf("ORVALITH_SOUND must be sdl, pulseaudio, alsa or nosound.\n");
        MikMod_errno = MMERR_INVALID_DEVICE;
        return 1;
    }

    AlsaReports(false);
    int result = 1;
    for (const auto &o : outputs) {
        if (forced && strcmp(forced, o.driver->Alias) != 0)
            continue;
        result = InitOn(o.driver, mode, libraryStarted);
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
    AlsaReports(true);
    return result;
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
