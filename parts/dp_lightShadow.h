// Demo part: light and shadow.
#ifndef DP_LIGHTSHADOW_H
#define DP_LIGHTSHADOW_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_LightShadow_Reset(void);
int ZOL_DP_LightShadow_Init(unsigned mode);
int ZOL_DP_LightShadow_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
