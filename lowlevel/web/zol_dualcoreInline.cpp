// The browser program's second core: a page has no threads (without special
// server headers), so the main thread itself carries out the commands queued
// during a frame when the frame ends, or at once when the queue is full. That
// is the virtual clock's rule of the desktop program, so a frame shows what
// it shows there, whichever clock the demo runs on.
#include "zol_dualcoreRunner.h"

#include "zol_coproc_layout.h"

static unsigned *s_pMem = 0;
static unsigned char *s_pVideo = 0;

int ZOL_CoreRunnerStart(unsigned *mem, unsigned char *video)
{
    s_pMem = mem;
    s_pVideo = video;
    return mem && video ? ZOL_OK : ZOL_ERR_INIT;
}

void ZOL_CoreRunnerStop(void)
{
    s_pMem = 0;
    s_pVideo = 0;
}

bool ZOL_CoreRunnerPresent(void) { return s_pMem != 0; }
bool ZOL_CoreRunnerWaitsForMain(void) { return true; }

void ZOL_CoreRunnerRunQueued(ZOL_DualCoreItemHdr *hdr)
{
    while (s_pMem && hdr->count.load(std::memory_order_acquire) != 0)
        ZOL_DualCoreRunOne(s_pMem, s_pVideo);
}

// No thread runs here: none to count, none to pace, and the commands run at
// the frame's end on either clock.
int ZOL_DualCoreThreadsRunning(void) { return 0; }
void ZOL_DualCoreSetPacing(unsigned, unsigned) {}
void ZOL_DualCoreSetVirtualClock(int) {}
