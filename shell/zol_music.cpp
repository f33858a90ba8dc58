// The built-in music: a libmikmod reader over the module in memory, the
// player set-up, extraction to disk and the menu's volume and pause hooks.
#include "zol_music.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol_file.h"
#include "zol_tinymenu_vol.h"

const unsigned char *g_pMainMusic = 0;
int g_nMainMusicLength = 0;
int g_nMainMusicPtr = 0;
MREADER g_MainMusic;

BOOL MIKMOD_MEM_SEEK(MREADER *reader, long offset, int whence)
{
    if (reader != &g_MainMusic)
        return 1;
    // 64-bit sums: a long is 32 bits on the handheld, where position + offset could overflow.
    long long pos;
    switch (whence) {
    case SEEK_SET: pos = offset; break;
    case SEEK_CUR: pos = (long long)g_nMainMusicPtr + offset; break;
    case SEEK_END: pos = (long long)g_nMainMusicLength + offset; break;
    default: return 1;
    }
    if (pos > g_nMainMusicLength)
        pos = g_nMainMusicLength;
    if (pos < 0)
        pos = 0;
    g_nMainMusicPtr = (int)pos;
    return 0;
}

long MIKMOD_MEM_TELL(MREADER *reader) { return reader == &g_MainMusic ? g_nMainMusicPtr : 0; }

BOOL MIKMOD_MEM_READ(MREADER *reader, void *destination, size_t count)
{
    if (reader != &g_MainMusic)
        return 0;
    size_t left = (size_t)(g_nMainMusicLength - g_nMainMusicPtr);
    size_t n = count < left ? count : left;
    if (n) {
        memcpy(destination, g_pMainMusic + g_nMainMusicPtr, n);
        g_nMainMusicPtr += (int)n;
    }
    return (BOOL)n;
}

// Single bytes never move the position past the last byte, so they never
// reach the end of the data by themselves. Once a read or seek has reached the
// end there is no byte left to give: the answer is EOF and the position stays.
int MIKMOD_MEM_GET(MREADER *reader)
{
    if (reader != &g_MainMusic)
        return 0;
    if (g_nMainMusicPtr >= g_nMainMusicLength)
        return EOF;
    int c = g_pMainMusic[g_nMainMusicPtr];
    if (g_nMainMusicPtr + 1 < g_nMainMusicLength)
        g_nMainMusicPtr++;
    return c;
}

BOOL MIKMOD_MEM_EOF(MREADER *reader)
{
    if (reader != &g_MainMusic)
        return 1;
    return g_nMainMusicPtr >= g_nMainMusicLength;
}

void IncMikMod_PrepareMainMusicMREADER(void)
{
    g_nMainMusicPtr = 0;
    g_MainMusic.Seek = MIKMOD_MEM_SEEK;
    g_MainMusic.Tell = MIKMOD_MEM_TELL;
    g_MainMusic.Read = MIKMOD_MEM_READ;
    g_MainMusic.Get = MIKMOD_MEM_GET;
    g_MainMusic.Eof = MIKMOD_MEM_EOF;
}

void IncMikMod_LoadMainMusic(void)
{
    g_pMainMusic = g_MUSIC_MAIN;
    g_nMainMusicLength = (int)g_MUSIC_MAIN_SIZE;
}

// The module goes to disk whole or not at all: an earlier TheOrvalith.it
// stays as it was when the new one cannot be written completely.
int IncMikMod_ExtractMainMusic(void)
{
    if (ZOL_WriteFileAtomic("TheOrvalith.it", g_pMainMusic, (unsigned long)g_nMainMusicLength, 1) != 0) {
        printf("Error: could not write on disk.\n");
        return -1;
    }
    printf("Music saved -- Enjoy!!!\n");
    return 0;
}

// libmikmod's ALSA driver aborts the process (through libasound's assertion
// on a null handle) when ALSA has no default output it can open, so ALSA is
// only tried after the same device has been seen to open.
typedef void (*AlsaErrorHandler)(const char *, int, const char *, int, const char *, ...);
static void AlsaQuiet(const char *, int, const char *, int, const char *, ...) {}

static int AlsaDefaultOpens(void)
{
    void *lib = dlopen("libasound.so.2", RTLD_NOW);
    if (!lib)
        return 0;
    typedef int (*OpenFn)(void **, const char *, int, int);
    typedef int (*CloseFn)(void *);
    typedef int (*SetHandlerFn)(AlsaErrorHandler);
    OpenFn open = (OpenFn)dlsym(lib, "snd_pcm_open");
    CloseFn close = (CloseFn)dlsym(lib, "snd_pcm_close");
    SetHandlerFn setHandler = (SetHandlerFn)dlsym(lib, "snd_lib_error_set_handler");
    int ok = 0;
    if (open && close) {
        if (setHandler)
            setHandler(AlsaQuiet);
        void *pcm = 0;
        const int playback = 0, nonBlocking = 1;
        if (open(&pcm, "default", playback, nonBlocking) == 0 && pcm) {
            close(pcm);
            ok = 1;
        }
        if (setHandler)
            setHandler(0);
    }
    dlclose(lib);
    return ok;
}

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
static int InitOn(MDRIVER *driver, UWORD mode)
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
    md_mode = mode;
    md_device = (UWORD)n;
    return MikMod_Init("") ? 1 : 0;
}

int IncMikMod_InitPlayer(void)
{
    IncMikMod_PrepareMainMusicMREADER();
    MikMod_RegisterDriver(&drv_pulseaudio);
    MikMod_RegisterDriver(&drv_alsa);
    MikMod_RegisterDriver(&drv_sdl);
    MikMod_RegisterDriver(&drv_nos);
    md_mixfreq = 44100;
    MikMod_RegisterLoader(&load_it);
    const UWORD mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC;

    // SDL comes first: it mixes on SDL's audio thread (which itself reaches
    // PulseAudio, PipeWire or ALSA), whereas libmikmod's PulseAudio and ALSA
    // drivers mix inside MikMod_Update and block until the device takes the
    // data, which would hold the frame loop to the pace of the sound. The
    // silent driver comes last, so that a machine without sound output still
    // shows the demo. (libmikmod's own detection would stop at the first
    // driver that says it is present, even when that one then fails to start.)
    MDRIVER *const preference[] = {&drv_sdl, &drv_pulseaudio, &drv_alsa, &drv_nos};
    const char *forced = getenv("ORVALITH_SOUND");
    if (forced && *forced) {
        for (MDRIVER *d : preference)
            if (strcmp(forced, d->Alias) == 0)
                return InitOn(d, mode);
        MikMod_errno = MMERR_INVALID_DEVICE;
        return 1;
    }
    for (MDRIVER *d : preference)
        if (InitOn(d, mode) == 0)
            return 0;
    return 1;
}

void TinyMenu_VolumeUpdate(void) { Player_SetVolume((SWORD)ZOL_TMV_Vol_GetVolume()); }
void TinyMenu_TogglePause(void) { Player_TogglePause(); }
