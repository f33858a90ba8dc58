// Desktop backend internals: the state shared by the platform half (window,
// input, clocks, capture) and the software compositor, blitter and OSD/SPU.
#ifndef ZOL_LOWLEVELWIN_H
#define ZOL_LOWLEVELWIN_H

#include "zol_lowlevel.h"

#include <stddef.h>

// The window surface is SDL's. The compositor only needs the name, so it also
// builds where SDL is absent (the handheld simulator).
#if defined(__has_include)
#if __has_include(<SDL.h>)
#include <SDL.h>
#define ZOL_HAVE_SDL_SURFACE 1
#endif
#endif
#ifndef ZOL_HAVE_SDL_SURFACE
typedef struct SDL_Surface SDL_Surface;
typedef struct SDL_Thread SDL_Thread;
#endif

#ifdef __cplusplus
extern "C" {
#endif

extern SDL_Surface *g_Screen;                // window surface, 24 bits, blue-green-red
extern unsigned char *g_GP2X_VIDEO_BASE_PTR; // the 8 MB video memory
extern unsigned char *g_pGP2X_DUALCORE_MEM;  // the 5 MB coprocessor memory
extern unsigned g_ulGP2X_FRAME_COUNT;
extern unsigned g_ulGP2XInputStateWinGUI;    // buttons held through the window picture
extern int g_bSaveOnDisk;
extern char g_strSaveFilePath[272];
extern int g_nDiskWriteFrameID;
extern int g_bGP2XBatteryLEDState;

// The handheld picture framing the panel: 660x380, 24 bits, blue-green-red, rows top down.
extern const unsigned char BMP_GP2XW32[];
// The window icon: 32x32 values 0xAARRGGBB, row by row.
extern const unsigned DEMOICON[1024];

// Processes at most one pending window event and reports the button mask and
// the last keyboard-mode event. Returns 1 when wantButtonMode is the current mode.
int ZOL_WinReadSDLEvent(int wantButtonMode, unsigned *mask, unsigned short *type, unsigned short *code, int *value);
// Writes the current output frame as a 24-bit BMP; 1 on success, 0 on failure.
int ZOL_LowLevelAPI_SaveBMP(const char *prefix);
// Frame capture (zol_lowLevelWinCapture.cpp), shared by the desktop program
// and the simulated handheld so that both capture alike. The settings
// ORVALITH_CAPTURE (file name prefix), ORVALITH_CAPTURE_EVERY (keep every
// Nth frame) and ORVALITH_CAPTURE_FRAMES (or keep only the frames of these
// numbers, into frames[ZOL_CAPTURE_FRAMES_MAX]): 0 with *prefix (0 when no
// capture is asked for), *every and *count (0 without a list), or 1 after a
// line saying what is wrong.
int ZOL_WinCaptureSettings(const char **prefix, int *every, unsigned *frames, int *count);
// Whether frame n (from 0, the title card's frame first) is kept, and the
// number of its file: n itself for a listed frame, else n / every.
int ZOL_WinCaptureKeeps(unsigned frame, int every, const unsigned *frames, int count, int *number);
// Writes a frame of w x h pixels (3 bytes each: blue, green, red; rows top
// down, pitch bytes apart) as "prefix_NNNNNN.bmp", a 24-bit BMP built whole
// in memory and written through a temporary file renamed into place, so a
// failed write leaves no partial file. 1 on success; 0 with *err = errno
// (0 when there is no frame to write).
int ZOL_WinWriteCapture(const char *prefix, int number, const unsigned char *top, int w, int h, size_t pitch,
                        int *err);
// The one line that says capture stops because that file could not be written.
void ZOL_WinCaptureStopped(const char *prefix, int number, int err);
// Last step of a composition: moves the packed frame into the window, frames
// it with the handheld picture, reads the window buttons, shows and captures.
int ZOL_LowLevelAPI_Present(void);
// Output size of the current display class: 320x240, 720x480 or 720x576.
void ZOL_WinOutputSize(int *width, int *height);
// Recording the presented frames as a video file (60 frames per second):
// starts the encoder for the current output (wholeWindow: in panel modes the
// whole window with the handheld picture) and a progress line for
// expectedFrames, whose work adds up to expectedWork; 1 (with a message)
// when it cannot start.
int ZOL_WinVideoStart(const char *path, int wholeWindow, unsigned expectedFrames, unsigned expectedWork);
// Adds the frame just presented, its share of the expected work and its
// sound (stereo, 16 bits, 44100 Hz); 1 when the recording has failed.
int ZOL_WinVideoAddFrame(const short *pcm, unsigned sampleFrames, unsigned work);
// Seconds a recording still needs, from the time spent on the work done so
// far and the work left.
unsigned ZOL_WinVideoSecondsLeft(double spent, unsigned long long workDone, unsigned long long workLeft);
// Ends the recording. When complete and every step worked the file is in
// place and 0 is returned; otherwise a line says why and nothing is left.
int ZOL_WinVideoFinish(int complete);
// Stops a coprocessor thread still running and puts the command queue (in
// the coprocessor memory) into its start state.
void ZOL_DualCoreResetChannel(void);
// The end of a frame: where the second core runs only when the main core
// waits for it (the virtual clock; the browser), the frame's commands are
// carried out now, so a frame's commands are done by the frame's end.
int ZOL_DualCoreFrameEnd(void);
// The coprocessor thread, 0 when none runs; the command array in the coprocessor memory.
extern SDL_Thread *g_ThreadId;
extern unsigned *g_ulDualCoreMsg;

// ---- Software display hardware: compositor, OSD/SPU decoders, blitter ----------------------
// What the addresses inside OSD headers and SPU commands count from (0: video offsets).
extern unsigned g_ulWinRecordAddressBase;
// One byte per output pixel, 1 once some layer has put a pixel there this frame.
extern unsigned char g_ucByteWriteOnPlane[720 * 576];
// Every step of ZOL_LowLevelAPI_SoftRender except the presentation.
int ZOL_LowLevelAPI_SoftRender_Compose(void);
int ZOL_LowLevelAPI_SoftRender_YUV_Layer(int plane, int topPart);
int ZOL_LowLevelAPI_SoftRender_OSD_Layer(void);
int ZOL_LowLevelAPI_SoftRender_OSD_Layer_Area(unsigned header, int oddField);
int ZOL_LowLevelAPI_SoftRender_SPU_Layer(void);
// One field of one band: lines first, first + step, ... below end, decoded from
// the field's stream at *stream; selections[x] = colours << 16 | contrasts.
int ZOL_LowLevelAPI_SoftRender_SPU_Layer_SubProc(unsigned *stream, int first, int end, int step, int xStart,
                                                 int xEnd, const unsigned *selections);
int ZOL_LowLevelAPI_SoftRender_RGB_Layer_TestOptimize(void);
int ZOL_LowLevelAPI_SoftRender_Cursor_Layer(void);
// The blitter's raster operations f(S, D), bit by bit.
unsigned BlitterOp_0(unsigned s, unsigned d);
unsigned BlitterOp_1(unsigned s, unsigned d);
unsigned BlitterOp_2(unsigned s, unsigned d);
unsigned BlitterOp_3(unsigned s, unsigned d);
unsigned BlitterOp_4(unsigned s, unsigned d);
unsigned BlitterOp_5(unsigned s, unsigned d);
unsigned BlitterOp_6(unsigned s, unsigned d);
unsigned BlitterOp_7(unsigned s, unsigned d);
unsigned BlitterOp_8(unsigned s, unsigned d);
unsigned BlitterOp_9(unsigned s, unsigned d);
unsigned BlitterOp_A(unsigned s, unsigned d);
unsigned BlitterOp_B(unsigned s, unsigned d);
unsigned BlitterOp_C(unsigned s, unsigned d);
unsigned BlitterOp_D(unsigned s, unsigned d);
unsigned BlitterOp_E(unsigned s, unsigned d);
unsigned BlitterOp_F(unsigned s, unsigned d);

#ifdef __cplusplus
}
#endif

// ---- Desktop helpers used by tests (C++ only) ----------------------------------
#ifdef __cplusplus
#include <atomic>
// The command queue's header, in the coprocessor memory at the words the
// handheld uses (zol_coproc_layout.h gives the field order).
struct ZOL_DualCoreItemHdr {
    std::atomic<unsigned> write, read, count, capacity, sent, processed, producerArray, consumerArray;
};
extern "C" ZOL_DualCoreItemHdr *g_dualCoreItemHdr;
// Coprocessor threads alive at this moment (0 or 1).
extern "C" int ZOL_DualCoreThreadsRunning(void);
// The coprocessor thread's poll interval and rest after each command (2 and 5 ms).
extern "C" void ZOL_DualCoreSetPacing(unsigned pollMs, unsigned restMs);
// On the virtual clock (on = 1) the coprocessor thread sleeps until the main
// thread waits for the queue (ZOL_WaitArm940T, which ZOL_WaitVSync calls, or a
// full queue) and then carries out everything queued at once.
extern "C" void ZOL_DualCoreSetVirtualClock(int on);
// Hot zones of the window picture: the button bits for a mouse position and
// button state, and the rectangle to darken (returns 0 when over no zone).
unsigned ZOL_WinHotZoneBits(int x, int y, int leftHeld);
int ZOL_WinHotZoneHighlight(int x, int y, int *x1, int *y1, int *x2, int *y2);
// The composition buffer of the current output: the first w x h x 3 bytes of
// the window surface. False when there is no window or video memory yet.
struct ZOL_WinFrame {
    unsigned char *out;
    int w, h;
    bool tv;
};
bool ZOL_WinCurrentFrame(ZOL_WinFrame *frame);
// True when len bytes from video offset off lie inside video memory.
inline bool ZOL_WinInVideoMemory(long long off, long long len)
{
    return off >= 0 && len >= 0 && off + len <= (long long)ZOL_VIDEO_MEM_SIZE;
}
inline bool ZOL_WinIsPanel() { return g_ulDISPLAY_MODE <= 4; }
// Limits the 16-bit row conversion to an instruction level (0 SSE2 or plain,
// 1 SSSE3, 2 AVX2), never above what the processor has; a negative level only
// asks. Returns the level in use.
extern "C" int ZOL_WinComposeSimdLevel(int level);
// Switches the whole-row decoding of uncoded OSD areas on (1) or off (0, every
// pixel through the general decoder); a negative value only asks. Returns the
// setting in use. The output is the same either way.
extern "C" int ZOL_WinOSDRowDecoding(int on);
// True when the fixed virtual clock drives time (ORVALITH_CLOCK=fixed).
bool ZOL_WinFixedClock();
#endif

#endif
