// Demo part: 3D logo scenes (not built yet: paints nothing).
#include "dp_3dpart.h"

int ZOLKALMETH_DP_3DPart_Reset(void) { return 0; }
int ZOLKALMETH_DP_3DPart_Init(unsigned) { return 0; }
int ZOLKALMETH_DP_3DPart_Paint(unsigned, unsigned, unsigned) { return 0; }
