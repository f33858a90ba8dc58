// Demo part: voxel landscape and scrollers (not built yet: paints nothing).
#include "dp_voxel.h"

int OSTREL_DP_Voxel_Reset(void) { return 0; }
int OSTREL_DP_Voxel_Init(unsigned) { return 0; }
int OSTREL_DP_Voxel_Paint(unsigned, unsigned, unsigned) { return 0; }
