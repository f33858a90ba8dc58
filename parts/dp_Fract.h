// Demo part: fractal maps.
#ifndef DP_FRACT_H
#define DP_FRACT_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_Fract_Reset(void);
int ZOL_DP_Fract_Init(unsigned mode);
int ZOL_DP_Fract_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
