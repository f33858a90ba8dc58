// Demo part: 3D logo scenes.
#ifndef DP_3DPART_H
#define DP_3DPART_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOLKALMETH_DP_3DPart_Reset(void);
int ZOLKALMETH_DP_3DPart_Init(unsigned mode);
int ZOLKALMETH_DP_3DPart_Paint(unsigned elapsed, unsigned duration, unsigned mode);

#ifdef __cplusplus
}
#endif

#endif
