// The browser program's sound outputs: emscripten's SDL audio (the page's
// Web Audio context, which the browser lets run from the first click or key
// press), or silence.
#include "zol_lowLevelWinSound.h"

const ZOL_WinSoundOutput *ZOL_WinSoundOutputs(int *count)
{
    static const ZOL_WinSoundOutput outputs[] = {{ZOL_WinSdlSoundDriver(), "Web Audio", 0}, {&drv_nos, 0, 0}};
    *count = (int)(sizeof outputs / sizeof outputs[0]);
    return outputs;
}

// The browser's audio reports nothing on its own while an output is tried.
void ZOL_WinSoundQuiet(int) {}
