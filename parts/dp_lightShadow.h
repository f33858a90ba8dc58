// Demo part: light and shadow. Glowing light images summed on the second core,
// then point lights that throw shadows on each other's glow, shown in a
// bordered window over bands of coloured rows, with a sliding caption.
#ifndef DP_LIGHTSHADOW_H
#define DP_LIGHTSHADOW_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_LightShadow_Reset(void);
int ZOL_DP_LightShadow_Init(unsigned mode);
int ZOL_DP_LightShadow_Paint(unsigned elapsed, unsigned duration, unsigned mode);

// ---- Constant tables (worked out at build time: assets/light/light_tables.cpp) ----
#define LS_IMAGE_SIZE 192
#define LS_BIG_PAT 130
#define LS_SMALL_PAT 84
extern unsigned g_ulSqrTbl[256];          // 16.16 sqrt(1 + (i/255)^2)
extern short g_ucACos[256], g_ucASin[256]; // 8-bit angles
extern unsigned g_dwBigLightCast[256], g_dwSmallLightCast[256];
extern unsigned g_BigLightPat[LS_BIG_PAT * LS_BIG_PAT];
extern unsigned g_SmallLightPat[LS_SMALL_PAT * LS_SMALL_PAT];
extern unsigned g_ulLight1[LS_IMAGE_SIZE * LS_IMAGE_SIZE], g_ulLight2[LS_IMAGE_SIZE * LS_IMAGE_SIZE];
extern int g_nLightStart[LS_IMAGE_SIZE], g_nLightLen[LS_IMAGE_SIZE];

// ---- Module state ------------------------------------------------------------------
extern int g_bLightShadowFirstPaint;
extern int g_lightObj[6][4];
extern int g_ObjX[6], g_ObjY[6];
extern unsigned g_LightRayLimit[6][256];

// ---- Internal steps, visible for tests and benchmarks ----------------------------------
// Background colour of each of the H frame rows (blue bits 0..7, green 8..15, red 16..23).
void LightShadowRowColours(unsigned t, unsigned d, int H, unsigned *rows);
// Window left edge and shown height at time t for a frame W wide.
void LightShadowWindow(unsigned t, int W, int *x, int *h);
// Positions of the six glow lights at time t into g_lightObj.
void ComputeGlowLights(int t);
void ComputeObjXY(int t);
void ComputeRayLimitOld(void);
void RenderLightObjects(unsigned *surface, int width, int height);
void RenderLightMarkers(unsigned *surface, int width, int height);
void RenderLightShadowScreen(unsigned char *frame, int W, int H, const unsigned *rows, unsigned border,
                             const unsigned *surface, int x, int yc, int sw, int sh, int dh);
void RenderLightCaption(unsigned char *frame, int W, int H, unsigned t);

// The pictures (blue, green, red per pixel; (255, 0, 255) is transparent).
extern const unsigned char BMP_LIGHTCAP2[17 * 17 * 3];
extern const unsigned char BMP_LIGHTCAP1[11 * 11 * 3];
extern const unsigned char BMP_LIGHT30BP[177 * 31 * 3];
extern const unsigned char BMP_LIGHT24BC[144 * 24 * 3];

#ifdef __cplusplus
}
#endif

#endif
