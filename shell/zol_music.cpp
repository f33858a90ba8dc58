// The built-in music: a libmikmod reader over the module in memory, the
// player set-up, extraction to disk and the menu's volume and pause hooks.
#include "zol_music.h"

#include <stdio.h>
#include <string.h>

#include "zol_tinymenu_vol.h"

// Until the module is generated into the program, the player finds no data
// and the demo plays silently.
extern "C" const unsigned char g_MUSIC_MAIN[] __attribute__((weak));
extern "C" const unsigned g_MUSIC_MAIN_SIZE __attribute__((weak));

const unsigned char *g_pMainMusic = 0;
int g_nMainMusicLength = 0;
int g_nMainMusicPtr = 0;
MREADER g_MainMusic;

static BOOL MIKMOD_MEM_SEEK(MREADER *reader, long offset, int whence)
{
    if (reader != &g_MainMusic)
        return 1;
    long pos;
    switch (whence) {
    case SEEK_SET: pos = offset; break;
    case SEEK_CUR: pos = g_nMainMusicPtr + offset; break;
    case SEEK_END: pos = g_nMainMusicLength + offset; break;
    default: return 1;
    }
    if (pos > g_nMainMusicLength)
        pos = g_nMainMusicLength;
    if (pos < 0)
        pos = 0;
    g_nMainMusicPtr = (int)pos;
    return 0;
}

static long MIKMOD_MEM_TELL(MREADER *reader) { return reader == &g_MainMusic ? g_nMainMusicPtr : 0; }

static BOOL MIKMOD_MEM_READ(MREADER *reader, void *destination, size_t count)
{
    if (reader != &g_MainMusic)
        return 0;
    size_t left = (size_t)(g_nMainMusicLength - g_nMainMusicPtr);
    size_t n = count < left ? count : left;
    memcpy(destination, g_pMainMusic + g_nMainMusicPtr, n);
    g_nMainMusicPtr += (int)n;
    return (BOOL)n;
}

static int MIKMOD_MEM_GET(MREADER *reader)
{
    if (reader != &g_MainMusic || g_nMainMusicLength <= 0)
        return 0;
    int c = g_pMainMusic[g_nMainMusicPtr < g_nMainMusicLength ? g_nMainMusicPtr : g_nMainMusicLength - 1];
    g_nMainMusicPtr = g_nMainMusicPtr + 1 < g_nMainMusicLength - 1 ? g_nMainMusicPtr + 1 : g_nMainMusicLength - 1;
    return c;
}

static BOOL MIKMOD_MEM_EOF(MREADER *reader)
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
    g_nMainMusicLength = &g_MUSIC_MAIN_SIZE ? (int)g_MUSIC_MAIN_SIZE : 0;
}

int IncMikMod_ExtractMainMusic(void)
{
    FILE *f = fopen("TheOrvalith.it", "wb");
    if (!f) {
        printf("Error: could not write on disk.\n");
        return -1;
    }
    size_t written = fwrite(g_pMainMusic, 1, (size_t)g_nMainMusicLength, f);
    if (fclose(f) != 0 || written != (size_t)g_nMainMusicLength) {
        printf("Error: could not write on disk.\n");
        return -1;
    }
    printf("Music saved -- Enjoy!!!\n");
    return 0;
}

int IncMikMod_InitPlayer(void)
{
    IncMikMod_PrepareMainMusicMREADER();
    MikMod_RegisterDriver(&drv_nos);
    md_mixfreq = 44100;
    MikMod_RegisterLoader(&load_it);
    md_mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC;
    return MikMod_Init("") ? 1 : 0;
}

void TinyMenu_VolumeUpdate(void) { Player_SetVolume((SWORD)ZOL_TMV_Vol_GetVolume()); }
void TinyMenu_TogglePause(void) { Player_TogglePause(); }
