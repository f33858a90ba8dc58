// Demo part: test part (not built yet: paints nothing).
#include "dp_testPart.h"

int ZOL_DP_TestPart_Reset(void) { return 0; }
int ZOL_DP_TestPart_Init(unsigned) { return 0; }
int ZOL_DP_TestPart_Paint(unsigned, unsigned, unsigned) { return 0; }
