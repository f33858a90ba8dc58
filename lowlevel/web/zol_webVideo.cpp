// A page cannot start a video encoder: videos are recorded by the desktop
// program (make video). The page never asks for one (no setting of its
// address names a recording); a program that did is told so.
#include <stdio.h>

#include "zol_lowLevelWin.h"

int ZOL_WinVideoStart(const char *, int, unsigned, unsigned)
{
    printf("Videos are recorded by the desktop program (make video), not in the browser.\n");
    return 1;
}

int ZOL_WinVideoAddFrame(const short *, unsigned, unsigned) { return 1; }
int ZOL_WinVideoFinish(int) { return 0; }
