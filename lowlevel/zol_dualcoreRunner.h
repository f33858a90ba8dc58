// Who plays the second core for the desktop backend's command channel
// (zol_dualcore.cpp): a thread of its own in the desktop program
// (zol_dualcoreThread.cpp), the main thread itself at the end of every frame
// in the browser (web/zol_dualcoreInline.cpp), which has no threads.
#ifndef ZOL_DUALCORE_RUNNER_H
#define ZOL_DUALCORE_RUNNER_H

#include "zol_lowLevelWin.h"

// Takes the next command off the queue and carries it out on the memory and
// video memory the second core works on.
void ZOL_DualCoreRunOne(unsigned *mem, unsigned char *video);

// Starts the runner on this memory (an earlier one is stopped first):
// ZOL_OK, or ZOL_ERR_INIT when it cannot start.
int ZOL_CoreRunnerStart(unsigned *mem, unsigned char *video);
// Stops it between two commands; queued commands stay queued.
void ZOL_CoreRunnerStop(void);
// True while a runner is started.
bool ZOL_CoreRunnerPresent(void);
// True when queued commands are carried out only when the main core waits
// for them (ZOL_CoreRunnerRunQueued), never meanwhile.
bool ZOL_CoreRunnerWaitsForMain(void);
// Carries out everything queued; returns once the queue is empty.
void ZOL_CoreRunnerRunQueued(ZOL_DualCoreItemHdr *hdr);

#endif
