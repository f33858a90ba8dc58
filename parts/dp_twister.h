// Demo part: twister and credits.
#ifndef DP_TWISTER_H
#define DP_TWISTER_H

#ifdef __cplusplus
extern "C" {
#endif

int OSTREL_DP_Twister_Reset(void);
int OSTREL_DP_Twister_Init(unsigned mode);
int OSTREL_DP_Twister_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
