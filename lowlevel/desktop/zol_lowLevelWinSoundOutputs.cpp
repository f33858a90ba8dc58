// The desktop program's sound outputs: SDL, PulseAudio, ALSA, then silence.
#include <dlfcn.h>

#include "zol_lowLevelWinSound.h"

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

void ZOL_WinSoundQuiet(int quiet) { AlsaReports(!quiet); }

// SDL comes first: it mixes on SDL's audio thread (which itself reaches
// PulseAudio, PipeWire or ALSA), whereas libmikmod's PulseAudio and ALSA
// drivers mix inside MikMod_Update and block until the device takes the
// data, which would hold the frame loop to the pace of the sound. The silent
// driver comes last, so that a machine without sound output still shows the
// demo.
const ZOL_WinSoundOutput *ZOL_WinSoundOutputs(int *count)
{
    static const ZOL_WinSoundOutput outputs[] = {{ZOL_WinSdlSoundDriver(), "SDL", 0},
                                                 {&drv_pulseaudio, "PulseAudio", 0},
                                                 {&drv_alsa, "ALSA", AlsaDefaultOpens},
                                                 {&drv_nos, 0, 0}};
    *count = (int)(sizeof outputs / sizeof outputs[0]);
    return outputs;
}
