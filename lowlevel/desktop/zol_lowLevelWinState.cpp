// The display state the software compositor draws from: the layers, palettes,
// picture controls and the memories they point into. One definition for both
// programs that compose frames in software: the desktop program sets it
// through the low-level API, the simulated handheld decodes it from the
// display controller's registers before every frame.
#include "zol_lowLevelWin.h"

unsigned g_ulDISPLAY_MODE = 0;
int g_nScreenSizeX = 320;
int g_nScreenSizeY = 240;
int g_nColorBitDepth = 16;
int g_bTVInterlace = 1;

unsigned g_ulRGBVideoMemOffset = 0;
unsigned g_ulRGBColorTable[256];
ZOL_RGBRegion g_RGBLayerRegion[5];
unsigned g_ulRegionColorKey = 0;

ZOL_YUVPlaneState g_YUVPlane[2];
ZOL_YUVScalerState g_YUVScaler[4] = {{1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}};
int g_bYUVFirstPlanePriority = 1;

int g_bOSDLayerEnable = 0;
unsigned g_ulOSDHeaderEvenField = 0;
unsigned g_ulOSDHeaderOddField = 0;
unsigned g_ulOSDPalette[256];

int g_bSPULayerEnable = 0;
int g_bSPUonTopOfOSDLayer = 0;
int g_bSPUHighlight = 0;
unsigned g_ulSPUBaseCmdMemOffset = 0;
unsigned g_ulSPUHighlightInfoMemOffset = 0;
unsigned g_ulSPUColorPalette[16];

ZOL_CursorState g_cursorLayer;

signed char g_scYUVBrightness = 0;
unsigned char g_ucYUVContrast = 0;
signed char g_sMLC_HUECb_A[4];
signed char g_sMLC_HUECb_B[4];
signed char g_sMLC_HUECr_A[4];
signed char g_sMLC_HUECr_B[4];

int g_bEnableGamma = 0;
unsigned g_ulGammaTable[256];

// ---- The memories and the output ---------------------------------------------------
unsigned char *g_GP2X_VIDEO_BASE_PTR = 0;
unsigned char *g_pGP2X_DUALCORE_MEM = 0;
SDL_Surface *g_Screen = 0; // the window surface (the simulator has none)
