// Demo part: glowing blobs.
#ifndef DP_IIBLOBS_H
#define DP_IIBLOBS_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_IIBlobs_Reset(void);
int ZOL_DP_IIBlobs_Init(unsigned mode);
int ZOL_DP_IIBlobs_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
