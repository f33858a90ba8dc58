// The built-in music module, served to libmikmod from memory.
#ifndef ZOL_MUSIC_H
#define ZOL_MUSIC_H

#include <stddef.h>

#include <mikmod.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const unsigned char *g_pMainMusic; // data the reader serves
extern int g_nMainMusicLength;            // its length in bytes
extern int g_nMainMusicPtr;               // the reader's position, 0..length
extern MREADER g_MainMusic;               // the one reader over that data

// The reader's entries. A reader other than g_MainMusic is answered as an
// empty source.
BOOL MIKMOD_MEM_SEEK(MREADER *reader, long offset, int whence);
long MIKMOD_MEM_TELL(MREADER *reader);
BOOL MIKMOD_MEM_READ(MREADER *reader, void *destination, size_t count);
int MIKMOD_MEM_GET(MREADER *reader);
BOOL MIKMOD_MEM_EOF(MREADER *reader);

void IncMikMod_PrepareMainMusicMREADER(void);
void IncMikMod_LoadMainMusic(void);
// Writes the module to "TheOrvalith.it" in the working directory and says so;
// returns the process exit status (0, or -1 when the file cannot be written).
int IncMikMod_ExtractMainMusic(void);
// Prepares the reader, registers the output drivers (1 PulseAudio, 2 ALSA,
// 3 SDL, 4 silent) and the Impulse Tracker loader, sets the mixer up and
// starts the first driver that works, SDL first and the silent one last.
// Returns 0 on success; on failure MikMod_errno tells why.
// ORVALITH_SOUND_DEVICE=n insists on driver n and fails when it cannot start.
int IncMikMod_InitPlayer(void);

#ifdef __cplusplus
}
#endif

#endif
