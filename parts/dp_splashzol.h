// Demo part: splash logo.
#ifndef DP_SPLASHZOL_H
#define DP_SPLASHZOL_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_SplashZol_Reset(void);
int ZOL_DP_SplashZol_Init(unsigned mode);
int ZOL_DP_SplashZol_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
