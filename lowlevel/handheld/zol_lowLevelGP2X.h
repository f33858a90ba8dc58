// Handheld backend internals: the mappings and the state shared by the
// system half (zol_lowLevelGP2X.cpp: start-up, clocks, input, devices,
// second core, firmware check) and the display half
// (zol_lowLevelGP2XDisplay.cpp: modes, TV encoder, layers, blitter).
#ifndef ZOL_LOWLEVELGP2X_H
#define ZOL_LOWLEVELGP2X_H

#include "zol_lowLevelGP2XHw.h"
#include "zol_lowlevel.h"

#ifdef __cplusplus
extern "C" {
#endif

extern int g_nGP2XMemFd;           // memory device, -1 when closed
extern void *g_pGP2XRegs;          // register map (0x10000 bytes at 0xC0000000)
extern void *g_pGP2XBlitRegs;      // blitter register map (0x200 bytes at 0xE0024000)
extern unsigned char *g_pGP2XVideo; // video memory (8 MB at 0x3800000)
extern unsigned char *g_pGP2XUpper; // upper memory (6 MB at 0x3000000), the second core's
extern int g_nGP2XModel;           // 0, 256 or 257
extern unsigned g_ulGP2XMode;      // current display-mode code
extern int g_nGP2XDepth;           // RGB depth: 4, 8, 16 or 24
extern int g_nGP2XWidth, g_nGP2XHeight;

// Width and height of a display-mode code on the handheld.
void ZOL_GP2XModeSize(unsigned code, int *width, int *height);

#ifdef __cplusplus
}
#endif

// Register shorthands for the two halves of the backend.
static inline unsigned short GP2X_R16(unsigned off) { return GP2XHW_Read16(g_pGP2XRegs, off); }
static inline void GP2X_W16(unsigned off, unsigned v) { GP2XHW_Write16(g_pGP2XRegs, off, (unsigned short)v); }
static inline void GP2X_Set16(unsigned off, unsigned bits) { GP2X_W16(off, GP2X_R16(off) | bits); }
static inline void GP2X_Clear16(unsigned off, unsigned bits) { GP2X_W16(off, GP2X_R16(off) & ~bits); }
static inline unsigned GP2X_R32(unsigned off) { return GP2XHW_Read32(g_pGP2XRegs, off); }
static inline void GP2X_W32(unsigned off, unsigned v) { GP2XHW_Write32(g_pGP2XRegs, off, v); }
// A 32-bit value through two 16-bit registers, low half first.
static inline void GP2X_WPair(unsigned off, unsigned v)
{
    GP2X_W16(off, v & 0xFFFF);
    GP2X_W16(off + 2, v >> 16);
}
static inline unsigned GP2X_RPair(unsigned off) { return GP2X_R16(off) | (unsigned)GP2X_R16(off + 2) << 16; }
static inline unsigned GP2X_BR32(unsigned off) { return GP2XHW_Read32(g_pGP2XBlitRegs, off); }
static inline void GP2X_BW32(unsigned off, unsigned v) { GP2XHW_Write32(g_pGP2XBlitRegs, off, v); }

#endif
