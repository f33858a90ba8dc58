// Demo part: splash logo (not built yet: paints nothing).
#include "dp_splashzol.h"

int ZOL_DP_SplashZol_Reset(void) { return 0; }
int ZOL_DP_SplashZol_Init(unsigned) { return 0; }
int ZOL_DP_SplashZol_Paint(unsigned, unsigned, unsigned) { return 0; }
