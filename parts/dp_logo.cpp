// Demo part: terminal and logo intro (not built yet: paints nothing).
#include "dp_logo.h"

int ZOL_DP_Logo_Reset(void) { return 0; }
int ZOL_DP_Logo_Init(unsigned) { return 0; }
int ZOL_DP_Logo_Paint(unsigned, unsigned, unsigned) { return 0; }
