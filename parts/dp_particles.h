// Demo part: particles.
#ifndef DP_PARTICLES_H
#define DP_PARTICLES_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_Particles_Reset(void);
int ZOL_DP_Particles_Init(unsigned mode);
int ZOL_DP_Particles_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
