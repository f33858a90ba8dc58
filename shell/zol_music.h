// The built-in music module, served to libmikmod from memory.
#ifndef ZOL_MUSIC_H
#define ZOL_MUSIC_H

#include <mikmod.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const unsigned char *g_pMainMusic;
extern int g_nMainMusicLength;
extern int g_nMainMusicPtr;
extern MREADER g_MainMusic;

void IncMikMod_PrepareMainMusicMREADER(void);
void IncMikMod_LoadMainMusic(void);
// Writes the module to "TheOrvalith.it"; returns the process exit status (0 or -1).
int IncMikMod_ExtractMainMusic(void);
// Registers drivers and the loader, sets the mixer up and initialises it; 0 on success.
int IncMikMod_InitPlayer(void);

#ifdef __cplusplus
}
#endif

#endif
