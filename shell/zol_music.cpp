// The built-in music: a libmikmod reader over the module in memory, the
// player set-up, extraction to disk and the menu's volume and pause hooks.
#include "zol_music.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol_file.h"
#include "zol_system.h"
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
        printf("Error: could not write on disk (%s).\n", strerror(errno));
        return 1;
    }
    printf("Music saved -- Enjoy!!!\n");
    return 0;
}

// True once MikMod_Init has been called: libmikmod may only be shut down then.
static bool s_bLibraryStarted = false;

// The recording output: libmikmod's software mixer, run only when the
// recording asks for the sound of one more frame.
static int RecorderInit(void) { return VC_Init(); }
static int RecorderReset(void) { return 0; }
static BOOL RecorderIsPresent(void) { return 1; }
static void RecorderCommandLine(const CHAR *) {}
static void RecorderUpdate(void) {}

static MDRIVER s_RecordDriver = {0,
                                 "Orvalith recorder",
                                 "1.0",
                                 0,
                                 255,
                                 "orvrecord",
                                 0,
                                 RecorderCommandLine,
                                 RecorderIsPresent,
                                 VC_SampleLoad,
                                 VC_SampleUnload,
                                 VC_SampleSpace,
                                 VC_SampleLength,
                                 RecorderInit,
                                 VC_Exit,
                                 RecorderReset,
                                 VC_SetNumVoices,
                                 VC_PlayStart,
                                 VC_PlayStop,
                                 RecorderUpdate,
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

static bool s_bRecording = false;

void IncMikMod_SetRecording(int on) { s_bRecording = on != 0; }

void IncMikMod_Mix(short *pcm, unsigned frames)
{
    const unsigned bytes = frames * 4;
    unsigned done = 0;
    if (Player_Active())
        done = (unsigned)VC_WriteBytes((SBYTE *)pcm, bytes);
    if (done < bytes)
        memset((char *)pcm + done, 0, bytes - done);
}

void IncMikMod_Skip(unsigned ms)
{
    static short scratch[4096 * 2];
    unsigned long long left = (unsigned long long)ms * (unsigned)md_mixfreq / 1000u;
    if (!Player_Active())
        return;
    // The output's own mixing (SDL's audio thread) waits meanwhile.
    MikMod_Lock();
    while (left) {
        const unsigned n = left < 4096 ? (unsigned)left : 4096u;
        VC_WriteBytes((SBYTE *)scratch, n * 4);
        left -= n;
    }
    MikMod_Unlock();
}

int IncMikMod_InitPlayer(void)
{
    IncMikMod_PrepareMainMusicMREADER();
    md_mixfreq = (UWORD)ZOL_Sys_MixFrequency();
    MikMod_RegisterLoader(&load_it);
    const UWORD mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC;
    if (s_bRecording) {
        // Recording mixes through libmikmod's software mixer only when a frame asks.
        MikMod_RegisterDriver(&s_RecordDriver);
        int n = 1;
        while (MikMod_DriverByOrdinal(n) && MikMod_DriverByOrdinal(n) != &s_RecordDriver)
            n++;
        md_mode = mode;
        md_device = (UWORD)n;
        s_bLibraryStarted = true;
        return MikMod_Init("") ? 1 : 0;
    }
    // The platform registers its sound outputs and starts the first that works.
    int started = 0;
    const int result = ZOL_Sys_StartSound(mode, &started);
    s_bLibraryStarted = started != 0;
    return result;
}

void IncMikMod_Shutdown(MODULE *player)
{
    if (!s_bLibraryStarted)
        return;
    Player_Stop();
    if (player)
        Player_Free(player);
    MikMod_Exit();
    s_bLibraryStarted = false;
}

void TinyMenu_VolumeUpdate(void) { Player_SetVolume((SWORD)ZOL_TMV_Vol_GetVolume()); }
void TinyMenu_TogglePause(void) { Player_TogglePause(); }
