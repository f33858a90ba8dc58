// The low-level display API: one model of the handheld's display controller
// (video memory, RGB layer with five regions, two YUV planes, OSD, SPU,
// cursor, blitter, palettes, gamma), its clocks, buttons and second core.
// Two backends implement it; demo parts and the shell see only this header.
#ifndef ZOL_LOWLEVEL_H
#define ZOL_LOWLEVEL_H

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Result codes ----------------------------------------------------------
enum {
    ZOL_OK = 0,
    ZOL_ERR_INIT = 1,
    ZOL_ERR_NOT_AVAILABLE = 2,
    ZOL_ERR_BAD_ARGUMENT = 4,
    ZOL_LED_OFF = 5,
    ZOL_LED_ON = 6,
    ZOL_HID_NO_DEVICE = 7,
    ZOL_HID_NO_EVENT = 8,
    ZOL_HID_EVENT = 10,
    ZOL_FIRMWARE_LEFT = 12,
    ZOL_FIRMWARE_QUIT = 13
};

// ---- Button mask -------------------------------------------------------------
enum {
    ZOL_BTN_UP = 0x1,
    ZOL_BTN_UPLEFT = 0x2,
    ZOL_BTN_LEFT = 0x4,
    ZOL_BTN_DOWNLEFT = 0x8,
    ZOL_BTN_DOWN = 0x10,
    ZOL_BTN_DOWNRIGHT = 0x20,
    ZOL_BTN_RIGHT = 0x40,
    ZOL_BTN_UPRIGHT = 0x80,
    ZOL_BTN_START = 0x100,
    ZOL_BTN_SELECT = 0x200,
    ZOL_BTN_L = 0x400,
    ZOL_BTN_R = 0x800,
    ZOL_BTN_A = 0x1000,
    ZOL_BTN_B = 0x2000,
    ZOL_BTN_X = 0x4000,
    ZOL_BTN_Y = 0x8000,
    ZOL_BTN_VOLDOWN = 0x10000,
    ZOL_BTN_VOLUP = 0x20000,
    ZOL_BTN_PUSH = 0x40000,
    ZOL_BTN_EXIT = 0x80000
};

// ---- Video memory --------------------------------------------------------------
#define ZOL_VIDEO_MEM_SIZE 0x800000u
#define ZOL_DUALCORE_MEM_SIZE 0x500000u
#define ZOL_RGB_FRAME0 0x220000u
#define ZOL_RGB_FRAME1 0x26C000u

// ---- Layer records ---------------------------------------------------------------
typedef struct ZOL_RGBRegion {
    int enable;           // regions 1..4: gates the region's rows
    int show;             // 0 punches a hole through the RGB layer
    unsigned short mode;  // 0 opaque, 1 colour key + alpha, other: alpha
    unsigned short alpha; // 0..15
    unsigned short x1, x2; // inclusive columns (regions 1..4)
    unsigned short y1, y2; // inclusive rows (regions 1..4)
} ZOL_RGBRegion;

typedef struct ZOL_YUVPart {
    unsigned address; // video offset of the source
    int mirror;       // horizontal mirror
    int flip;         // vertical flip
} ZOL_YUVPart;

typedef struct ZOL_YUVPlaneState {
    int enable;
    unsigned short x1, y1, x2, y2; // x2 inclusive, y2 exclusive (logical rows)
    unsigned short split;          // row where the top part ends
    unsigned short srcWidth;       // pixels per source row
    ZOL_YUVPart top;
    ZOL_YUVPart bottom;
} ZOL_YUVPlaneState;

typedef struct ZOL_YUVScalerState {
    unsigned short hstep; // 1024 = 1:1, larger shrinks
    unsigned short vstep;
} ZOL_YUVScalerState;

typedef struct ZOL_CursorState {
    unsigned short x, y;
    int enable;
    int size;          // 0 = 32x32, otherwise 64x64
    unsigned colour1;  // top nibble = opacity
    unsigned colour2;
    unsigned offset;   // image offset, multiple of 4
} ZOL_CursorState;

// ---- Display state (module globals of the backend) -------------------------------
extern unsigned g_ulDISPLAY_MODE;
extern int g_nScreenSizeX;
extern int g_nScreenSizeY;
extern int g_nColorBitDepth;
extern int g_bTVInterlace;

extern unsigned g_ulRGBVideoMemOffset;
extern unsigned g_ulRGBColorTable[256];
extern ZOL_RGBRegion g_RGBLayerRegion[5]; // index 0 is region 1 ... index 4 is region 5
extern unsigned g_ulRegionColorKey;

extern ZOL_YUVPlaneState g_YUVPlane[2];    // [0] is plane 1, [1] is plane 0
extern ZOL_YUVScalerState g_YUVScaler[4];  // plane 1 top, plane 1 bottom, plane 0 top, plane 0 bottom
extern int g_bYUVFirstPlanePriority;

extern int g_bOSDLayerEnable;
extern unsigned g_ulOSDHeaderEvenField;
extern unsigned g_ulOSDHeaderOddField;
extern unsigned g_ulOSDPalette[256];

extern int g_bSPULayerEnable;
extern int g_bSPUonTopOfOSDLayer;
extern int g_bSPUHighlight;
extern unsigned g_ulSPUBaseCmdMemOffset;
extern unsigned g_ulSPUHighlightInfoMemOffset;
extern unsigned g_ulSPUColorPalette[16];

extern ZOL_CursorState g_cursorLayer;

extern signed char g_scYUVBrightness;
extern unsigned char g_ucYUVContrast;
extern signed char g_sMLC_HUECb_A[4];
extern signed char g_sMLC_HUECb_B[4];
extern signed char g_sMLC_HUECr_A[4];
extern signed char g_sMLC_HUECr_B[4];

extern int g_bEnableGamma;
extern unsigned g_ulGammaTable[256];

// ---- Life cycle and timing ---------------------------------------------------------
int ZOL_InitLowLevelAPI(const char *caption);
// Returns 0; the desktop backend returns 3 when a frame capture was asked for and failed.
int ZOL_FreeLowLevelAPI(int returnToLauncher);
int ZOL_GetTime(unsigned *ms);
int ZOL_DelayMS(unsigned ms);
int ZOL_GetFrameTime(unsigned *ms);
int ZOL_ResetFrameTime(void);
int ZOL_GetFrameCount(unsigned *count);
int ZOL_WaitVSync(void);
int ZOL_WaitVSync2(void);
int ZOL_WaitHSync(void);
int ZOL_WaitHwBlitter(int which);
int ZOL_GetCurrentTVFieldOutput(int *field);

// ---- Input --------------------------------------------------------------------------
int ZOL_GetGP2XInputState(unsigned *mask);
int ZOL_HIDDetection(int openDevices);
int ZOL_GetHIDEvent(unsigned short device, unsigned short *type, unsigned short *code, int *value);
int ZOL_GetTouchScreen(short *x, short *y, short *pressure);

// ---- Display mode ---------------------------------------------------------------------
int ZOL_SetDisplayMode(unsigned code, int depth);
int ZOL_GetDisplayMode(unsigned *code, int *depth);
int ZOL_GetDisplaySize(int *width, int *height);
int ZOL_SetTvInterlace(int on);
int ZOL_ModifyRGBbpp(int depth);
int ZOL_GetVideoBasePtr(void **base);
void *ZOL_GetVideoPtrOn920(unsigned offset);

// ---- RGB layer ----------------------------------------------------------------------------
int ZOL_SetRGBStartAddress(unsigned offset);
int ZOL_SetPalette(unsigned short first, const unsigned *colours, unsigned short count);
int ZOL_SetRGBRegionColorKey(unsigned key);
int ZOL_SetRGBRegionOperation(int region, int enable, int show, unsigned short mode, unsigned short alpha,
                              unsigned short x1, unsigned short y1, unsigned short x2, unsigned short y2);

// ---- YUV planes -----------------------------------------------------------------------------
int ZOL_SetYUVVideoPlane(int plane, int enable, unsigned short x1, unsigned short y1, unsigned short x2,
                         unsigned short y2, unsigned short split, unsigned short srcWidth, unsigned topAddress,
                         int topMirror, int topFlip, unsigned bottomAddress, int bottomMirror, int bottomFlip);
int ZOL_SetYUVVideoPlaneScaler(int plane, int top, unsigned short hstep, unsigned short vstep);
int ZOL_SetYUVVideoPlanePriority(int firstPlaneOnTop);
int ZOL_SetYUVBrightness(signed char brightness);
int ZOL_SetYUVContrast(unsigned char contrast);
int ZOL_SetYUVSaturationAndHUE(unsigned quadrant, unsigned char saturation, unsigned char hue);
int ZOL_EnableGamma(int on);
int ZOL_SetGamma(unsigned short first, const unsigned *values, unsigned short count);

// ---- OSD and SPU --------------------------------------------------------------------------------
int ZOL_SetOSDPlane(int enable, unsigned evenHeader, unsigned oddHeader);
int ZOL_SetOSDPalette(unsigned short first, const unsigned *colours, unsigned short count);
int ZOL_WriteOSDHeader(unsigned offset, unsigned next, unsigned short xStart, unsigned short yStart,
                       unsigned short xEnd, unsigned short yEnd, unsigned short depth, int coded,
                       int useHeaderAlpha, int transparency, unsigned short alpha, unsigned char transparentIndex);
int ZOL_SetSPUPlane(int enable, int onTopOfOSD, int highlight, unsigned baseCmdOffset, unsigned highlightInfoOffset);
int ZOL_SetSPUColor(unsigned short index, unsigned colour);
int ZOL_WriteSPUBaseCmd(unsigned offset, int changeListPresent, unsigned changeListOffset, unsigned short colours,
                        unsigned short contrasts, unsigned short yStart, unsigned short yEnd,
                        unsigned topFieldOffset, unsigned bottomFieldOffset);
int ZOL_WriteSPUChangeCmd(unsigned offset, int last, unsigned short lineStart, unsigned short lineEnd,
                          unsigned short count, const unsigned short *xStarts, const unsigned short *xEnds,
                          const unsigned short *colours, const unsigned short *contrasts);
int ZOL_WriteSPUHighlightInfo(unsigned offset, unsigned short xStart, unsigned short yStart, unsigned short xEnd,
                              unsigned short yEnd, unsigned short colours, unsigned short contrasts);

// ---- Cursor ----------------------------------------------------------------------------------------
int ZOL_SetCursorParams(int enable, unsigned short size, unsigned colour1, unsigned colour2, unsigned imageOffset);
int ZOL_MoveCursor(unsigned short x, unsigned short y);

// ---- Blitter -----------------------------------------------------------------------------------------
int ZOL_HwBitBlt(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height,
                 unsigned srcOffset, int srcPitch, unsigned flags, unsigned short transparentColour,
                 unsigned short colour0, unsigned short colour1);
int ZOL_HwBitBltSemiFix(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height,
                        unsigned srcOffset, int srcPitch, unsigned flags, unsigned short transparentColour,
                        unsigned short colour0, unsigned short colour1);
int ZOL_HwBitBltRotate(unsigned dstOffset, int dstPitch, unsigned short width, unsigned short height,
                       unsigned srcOffset, int srcPitch, unsigned mode);

// ---- Colour conversion and palettes ------------------------------------------------------------------
unsigned ZOL_RGBtoYUY2Color(int red, int green, int blue);
int ZOL_YUY2toRGBColor(unsigned yuy2, int *red, int *green, int *blue);
unsigned ZOL_Dual16bitRGBtoYUY2Color(unsigned dualRGB565);
int ZOL_YUY2ColortoDual16bitRGB(unsigned yuy2, unsigned *dualRGB565);
unsigned ZOL_RGBAtoYUVAColor(int red, int green, int blue, unsigned char alpha);
int ZOL_YUVAtoRGBAColor(unsigned yuva, int *red, int *green, int *blue, int *alpha);
int ZOL_SetOSDPaletteUsingRGB(unsigned short first, const unsigned *rgbaColours, unsigned short count);

// ---- Second core -----------------------------------------------------------------------------------------
int ZOL_DualCoreStart(const void *program, unsigned byteLength);
int ZOL_DualCoreStop(void);
int ZOL_DualCorePause(int pause);
int ZOL_DualCoreSendCmd(unsigned command);
int ZOL_DualCoreGetSendCmdCount(unsigned *count);
int ZOL_DualCoreGetCmdProcessedCount(unsigned *count);
int ZOL_WaitArm940T(void);
// The coprocessor memory (ZOL_DUALCORE_MEM_SIZE bytes) as the main core sees it.
int ZOL_GetDualCoreMemPtr(void **mem);

// ---- Firmware check ------------------------------------------------------------------------------------------
int ZOL_CheckOpen2X(int showWarning, int allowProceeding);

// ---- Device services -------------------------------------------------------------------------------------------
int ZOL_GetCPUClock(unsigned *mhz);
int ZOL_SetCPUClock(unsigned mhz);
int ZOL_GetPowerState(unsigned short *level);
int ZOL_GetBatteryLEDState(void);
int ZOL_SetBatteryLEDState(int on);
int ZOL_GetSDState(void);
int ZOL_GetHardwareModel(int *model);
int ZOL_GetFirmwareVersion(int *version);
int ZOL_ReadMemRegister(unsigned address, unsigned short *value);
int ZOL_WriteMemRegister(unsigned address, unsigned short value);
int ZOL_InCX25874(unsigned char reg, unsigned char *value);
int ZOL_OutCX25874(unsigned char reg, unsigned char value);
int ZOL_WriteCloseCaption(unsigned short pair);
int ZOL_CC_SetChannel(int channel);
int ZOL_CC_SetCommand(int command);
int ZOL_CC_SetPosition(int row, int column);
int ZOL_CC_SetColor(int foreground, int background);
int ZOL_CC_printf(const char *format, ...);
int ZOL_CC_OutputToTV(void);

// ---- Frame capture --------------------------------------------------------------------------------------------------
int ZOL_SaveOnDisk(int on, const char *pathPrefix);

// ---- Desktop backend only -------------------------------------------------------------------------------------------
int ZOL_LowLevelAPI_SoftRender(void);

#ifdef __cplusplus
}
#endif

#endif
