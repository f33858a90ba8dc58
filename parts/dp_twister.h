// Demo part: twister and credits. A textured bar twisting about its vertical
// axis (four faces, two textures, turned-away faces darker) over a slowly
// turning fan of rays on a sky-blue ground, with the credits rising over it.
// Uses the voxel module's colour helpers and credits writer, and its Init.
#ifndef DP_TWISTER_H
#define DP_TWISTER_H

#ifdef __cplusplus
extern "C" {
#endif

int OSTREL_DP_Twister_Reset(void);
int OSTREL_DP_Twister_Init(unsigned mode);
int OSTREL_DP_Twister_Paint(unsigned elapsed, unsigned duration, unsigned mode);

// ---- Inner steps (frame of the width and height Init chose, row pitch = width) -------------
// A whole frame at time t: sky, rays, bar and credits (W x H, from the display mode).
void DrawTwisterFrame(unsigned short *p, unsigned t, int W, int H);
// The twisted bar at time t; dst is the frame's pixel (0, 0), or 24 pixels
// further on the 360-wide screens.
void twister(unsigned short *dst, unsigned t);
// The fan of rays at time t.
void rays(unsigned short *dst, unsigned t);
// A flat triangle from horizontal lines, clipped to the frame; the lowest row is left out.
void fillTriangle2(unsigned short *dst, int x0, int y0, int x1, int y1, int x2, int y2, unsigned short colour);

// ---- Tables and state ----------------------------------------------------------------------
extern int sintab[256], costab[256];
// Entry k: pixel k of BMP_TWISTER_OSTREL << 16 | pixel k of BMP_GP2X.
extern unsigned twisterMap[128 * 128];
extern int framec1, framec2, framec3;
extern int rays_x, rays_y, rays_r, rays_rayNum;
extern float rays_rayAngle, rays_theta;
extern unsigned short rays_color;

// ---- Built-in data ----------------------------------------------------------------------------
// The face textures, 128x128 RGB565 row by row.
extern const unsigned short BMP_GP2X[128 * 128];
extern const unsigned short BMP_TWISTER_OSTREL[128 * 128];

#ifdef __cplusplus
}
#endif

#endif
