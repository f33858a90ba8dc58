// Demo part: particles (not built yet: paints nothing).
#include "dp_particles.h"

int ZOL_DP_Particles_Reset(void) { return 0; }
int ZOL_DP_Particles_Init(unsigned) { return 0; }
int ZOL_DP_Particles_Paint(unsigned, unsigned, unsigned) { return 0; }
