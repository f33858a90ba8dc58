// Demo part: voxel landscape and scrollers.
#ifndef DP_VOXEL_H
#define DP_VOXEL_H

#ifdef __cplusplus
extern "C" {
#endif

int OSTREL_DP_Voxel_Reset(void);
int OSTREL_DP_Voxel_Init(unsigned mode);
int OSTREL_DP_Voxel_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
