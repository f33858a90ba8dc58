// Demo part: line physics.
#ifndef DP_LINEPHYSIC_H
#define DP_LINEPHYSIC_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_LinePhysic_Reset(void);
int ZOL_DP_LinePhysic_Init(unsigned mode);
int ZOL_DP_LinePhysic_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
