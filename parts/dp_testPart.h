// Demo part: test part.
#ifndef DP_TESTPART_H
#define DP_TESTPART_H

#ifdef __cplusplus
extern "C" {
#endif

// Reset and Init clear the first-paint flag; Paint draws one frame at part time elapsed.
int ZOL_DP_TestPart_Reset(void);
int ZOL_DP_TestPart_Init(unsigned mode);
int ZOL_DP_TestPart_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
