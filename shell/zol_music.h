// The built-in music module, served to libmikmod from memory.
#ifndef ZOL_MUSIC_H
#define ZOL_MUSIC_H

#include <stddef.h>

#include <mikmod.h>

#ifdef __cplusplus
extern "C" {
#endif

// The soundtrack built into the program: a complete Impulse Tracker module.
extern const unsigned char g_MUSIC_MAIN[];
extern const unsigned g_MUSIC_MAIN_SIZE;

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
// returns the process exit status (0, or 1 after the reason when the file
// cannot be written).
int IncMikMod_ExtractMainMusic(void);
// Prepares the reader, registers libmikmod's PulseAudio, ALSA, SDL and
// silent drivers and its Impulse Tracker loader, sets the mixer up and starts
// the first driver that works: SDL, PulseAudio, ALSA, then the silent one.
// ORVALITH_SOUND=sdl|pulseaudio|alsa|nosound insists on one of them instead.
// Says in one line which output plays (or that none could and the demo
// plays silently). Returns 0 on success; on failure MikMod_errno tells why.
int IncMikMod_InitPlayer(void);
// Recording: IncMikMod_InitPlayer then starts libmikmod on an output that
// mixes only through IncMikMod_Mix.
void IncMikMod_SetRecording(int on);
// Mixes the next `frames` stereo sample frames of 16 bits at the mixing
// frequency into pcm; silence while no music plays.
void IncMikMod_Mix(short *pcm, unsigned frames);
// Moves the playing music on by ms milliseconds without playing them, for
// runs that start after the music has begun.
void IncMikMod_Skip(unsigned ms);
// Stops and frees the player (when there is one) and shuts libmikmod down,
// if IncMikMod_InitPlayer got as far as starting it.
void IncMikMod_Shutdown(MODULE *player);

#ifdef __cplusplus
}
#endif

#endif
