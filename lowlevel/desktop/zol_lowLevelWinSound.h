// The music's way out on the desktop backend: libmikmod's outputs, tried in
// the order the program prefers until one starts.
#ifndef ZOL_LOWLEVELWIN_SOUND_H
#define ZOL_LOWLEVELWIN_SOUND_H

#include <mikmod.h>

// One output: its libmikmod driver, the name told once it has started (0 for
// the silent output), and a check that its device opens (0 when the driver's
// own start says so reliably).
struct ZOL_WinSoundOutput {
    MDRIVER *driver;
    const char *name;
    int (*opens)(void);
};

// The outputs this program tries, best first (a table of the program's own:
// zol_lowLevelWinSoundOutputs.cpp on the desktop, web/ in the browser).
const ZOL_WinSoundOutput *ZOL_WinSoundOutputs(int *count);
// Quietens the error reports of the sound libraries while the outputs are
// tried (quiet = 1), and restores them (quiet = 0).
void ZOL_WinSoundQuiet(int quiet);

// Output through SDL's audio (its own thread, or the browser's audio clock).
MDRIVER *ZOL_WinSdlSoundDriver(void);
// Ends SDL's audio if the sound started it; after libmikmod has stopped.
void ZOL_WinSoundClose(void);

#endif
