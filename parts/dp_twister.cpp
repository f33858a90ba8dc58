// Demo part: twister and credits (not built yet: paints nothing).
#include "dp_twister.h"

int OSTREL_DP_Twister_Reset(void) { return 0; }
int OSTREL_DP_Twister_Init(unsigned) { return 0; }
int OSTREL_DP_Twister_Paint(unsigned, unsigned, unsigned) { return 0; }
