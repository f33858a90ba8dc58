// The channel to the second core. On the desktop the coprocessor program runs
// on a thread of its own (first cut: commands are counted, nothing runs yet).
#include "zol_lowLevelWin.h"

static unsigned s_ulSent = 0;
static unsigned s_ulProcessed = 0;

void ZOL_DualCoreResetChannel(void)
{
    s_ulSent = 0;
    s_ulProcessed = 0;
}

int ZOL_DualCoreStart(const void *, unsigned) { return 0; }
int ZOL_DualCoreStop(void) { return 0; }
int ZOL_DualCorePause(int) { return 2; }
int ZOL_DualCoreSendCmd(unsigned)
{
    s_ulSent++;
    s_ulProcessed++;
    return 0;
}
int ZOL_DualCoreGetSendCmdCount(unsigned *count)
{
    *count = s_ulSent;
    return 0;
}
int ZOL_DualCoreGetCmdProcessedCount(unsigned *count)
{
    *count = s_ulProcessed;
    return 0;
}
int ZOL_WaitArm940T(void) { return 0; }
