// Demo part: line physics (not built yet: paints nothing).
#include "dp_linePhysic.h"

int ZOL_DP_LinePhysic_Reset(void) { return 0; }
int ZOL_DP_LinePhysic_Init(unsigned) { return 0; }
int ZOL_DP_LinePhysic_Paint(unsigned, unsigned, unsigned) { return 0; }
