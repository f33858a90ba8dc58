// Demo part: terminal and logo intro.
#ifndef DP_LOGO_H
#define DP_LOGO_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_Logo_Reset(void);
int ZOL_DP_Logo_Init(unsigned mode);
int ZOL_DP_Logo_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
