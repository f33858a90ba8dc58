// Demo part: glowing blobs (not built yet: paints nothing).
#include "dp_iiblobs.h"

int ZOL_DP_IIBlobs_Reset(void) { return 0; }
int ZOL_DP_IIBlobs_Init(unsigned) { return 0; }
int ZOL_DP_IIBlobs_Paint(unsigned, unsigned, unsigned) { return 0; }
