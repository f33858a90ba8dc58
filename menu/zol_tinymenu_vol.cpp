// Overlay menu (first cut: a plain clock, no menu yet).
#include "zol_tinymenu_vol.h"

#include "zol_lowlevel.h"

static unsigned s_ulTimerStart = 0;

int ZOL_TMV_Vol_Initialize(int, int) { return 0; }
int ZOL_TMV_TinyMenu_Initialize(int, int) { return 0; }
int ZOL_TMV_Start_Absolute_Timer(void)
{
    ZOL_GetTime(&s_ulTimerStart);
    return 0;
}
unsigned ZOL_TMV_Retrieve_Absolute_Timer(void)
{
    unsigned now;
    ZOL_GetTime(&now);
    return now - s_ulTimerStart;
}
int ZOL_TMV_HandleVolAndTinyMenu(unsigned, unsigned) { return 0; }
int ZOL_TMV_TinyMenu_GetState(void) { return 0; }
int ZOL_TMV_Vol_GetVolume(void) { return 128; }
