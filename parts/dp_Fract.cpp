// Demo part: fractal maps (not built yet: paints nothing).
#include "dp_Fract.h"

int ZOL_DP_Fract_Reset(void) { return 0; }
int ZOL_DP_Fract_Init(unsigned) { return 0; }
int ZOL_DP_Fract_Paint(unsigned, unsigned, unsigned) { return 0; }
