// Demo part: light and shadow (not built yet: paints nothing).
#include "dp_lightShadow.h"

int ZOL_DP_LightShadow_Reset(void) { return 0; }
int ZOL_DP_LightShadow_Init(unsigned) { return 0; }
int ZOL_DP_LightShadow_Paint(unsigned, unsigned, unsigned) { return 0; }
