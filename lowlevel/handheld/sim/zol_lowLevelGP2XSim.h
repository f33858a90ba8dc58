// The simulated handheld under the hardware-access layer: a model of the
// MMSP2 display controller, its GPIO, clocks, blitter and TV encoder in
// plain memory. It answers what the backend polls, carries out blits and
// rotations from the blitter registers, decodes the TV encoder's two-wire
// bus into encoder register writes, runs the second core's command queue,
// and at every vertical blank turns the display registers (and nothing
// else of the backend) into a frame.
//
// Settings come from the environment when the simulation starts, or from
// the calls below (tests):
//   ORVALITH_CLOCK=fixed         the real-time counter follows a virtual clock of
//                                1000/60 ms per frame (busy waits advance it); the
//                                second core carries out what it was given at the
//                                end of each frame, as the desktop's does
//   ORVALITH_CAPTURE=prefix      every frame as prefix_000000.bmp, ... (24-bit BMP),
//   ORVALITH_CAPTURE_EVERY=N     only every Nth, or
//   ORVALITH_CAPTURE_FRAMES=a,b  only the frames of these numbers: the desktop program's capture
//   ORVALITH_MODE=0|12|26        the output the firmware left: panel, NTSC or PAL TV
//   ORVALITH_SIM_MODEL=0|256|257 hardware model (256, 257: the touchscreen exists)
//   ORVALITH_SIM_VERSION=a.b.c   contents of the firmware version file (absent if unset)
//   ORVALITH_SIM_FIRMWARE=other  a firmware other than the maker's
//   ORVALITH_SIM_BUTTONS=t:m,... from t ms of the clock on, hold the buttons of mask m
//   ORVALITH_SIM_ROOT=dir        device files ("/dev/input/event0", ...) are looked up under dir
#ifndef ZOL_LOWLEVELGP2XSIM_H
#define ZOL_LOWLEVELGP2XSIM_H

#ifdef __cplusplus
extern "C" {
#endif

// Starts the simulated machine afresh from the environment's settings.
void GP2XSim_Reset(void);
// Settings (after GP2XSim_Reset, before ZOL_InitLowLevelAPI).
void GP2XSim_SetButtons(unsigned mask); // held buttons as a button mask (bits 0..18)
void GP2XSim_SetModel(int model);
void GP2XSim_SetForeignFirmware(int foreign);
void GP2XSim_SetVersion(const char *text); // 0: no version file
void GP2XSim_SetDeviceRoot(const char *dir);
void GP2XSim_SetOutput(unsigned code);     // 0, 12 or 26
void GP2XSim_SetFixedClock(int fixed);
void GP2XSim_SetCapture(const char *prefix, int every);
// The next reads of the tick register return these values (low 10 bits).
void GP2XSim_QueueTicks(const unsigned *ticks, int count);
// Sets a register as the firmware left it (no side effect of a write).
void GP2XSim_SetReg16(unsigned offset, unsigned short value);
// Every mapping of the memory device at this physical address fails.
void GP2XSim_FailMap(unsigned phys);

// Looking inside, without side effects.
unsigned short GP2XSim_Reg16(unsigned offset);
unsigned GP2XSim_Blit32(unsigned offset);
// The TV encoder's registers, and the writes it received over the bus.
unsigned char GP2XSim_EncoderReg(unsigned char reg);
int GP2XSim_EncoderWriteCount(void);
void GP2XSim_EncoderWrite(int index, unsigned char *reg, unsigned char *value);
unsigned char *GP2XSim_Video(void);
unsigned char *GP2XSim_Upper(void);
// The last frame: width x height pixels, 3 bytes each (blue, green, red), rows top down.
const unsigned char *GP2XSim_Frame(int *width, int *height);
unsigned GP2XSim_FrameCount(void);
// 1 once the backend asked for the launcher; 1 while the memory device is open.
int GP2XSim_LauncherRequested(void);
int GP2XSim_MemOpen(void);
// The mappings of the memory device asked for so far (physical address, size).
int GP2XSim_MapRequestCount(void);
void GP2XSim_MapRequest(int index, unsigned *phys, unsigned *size);
// Milliseconds of the simulated clock.
unsigned GP2XSim_Now(void);

// The machine on memories of the caller's, for a program that makes its
// register accesses itself (a device model running the real access layer):
// regs (GP2X_REG_SIZE bytes), blit (GP2X_BLIT_SIZE), video (GP2X_VIDEO_SIZE)
// and upper (GP2X_UPPER_SIZE) replace the machine's own arrays. With
// launchState the firmware's state at launch (as GP2XSim_Reset left it) is
// written into them; without, they are kept as they are. Every access the
// program makes is then reported after it was made, by physical address and
// size (2 or 4 bytes): the machine applies the register's rule, and the
// registers that change when read are kept holding what their next read sees.
void GP2XSim_Attach(unsigned short *regs, unsigned *blit, unsigned char *video, unsigned char *upper, int launchState);
void GP2XSim_AfterRead(unsigned phys, int bytes);
void GP2XSim_AfterWrite(unsigned phys, int bytes);
// Who plays the second core instead of the machine's own thread: control
// gets every value written to its control register, frameEnd runs at every
// vertical blank before the frame is drawn. 0 gives it back to the thread.
typedef struct GP2XSimCore {
    void (*control)(void *arg, unsigned short value);
    void (*frameEnd)(void *arg);
    void *arg;
} GP2XSimCore;
void GP2XSim_SetCore(const GP2XSimCore *core);

// Frame decoding (zol_lowLevelGP2XSimDisplay.cpp): the display registers and
// controller memories into a frame, and blits from the blitter registers.
typedef struct GP2XSimDisplay {
    const unsigned short *regs;    // the register file, indexed by offset / 2
    const unsigned *palette;       // 256 RGB palette entries
    const unsigned *gamma;         // 256 gamma entries
    const unsigned *osdPalette;    // 256 OSD palette entries
    unsigned char *video;          // video memory
    unsigned char *upper;          // upper memory
} GP2XSimDisplay;
void GP2XSim_DecodeFrame(const GP2XSimDisplay *d, unsigned char *out, int *width, int *height);
void GP2XSim_RunBlit(const unsigned *blit, unsigned char *video);
void GP2XSim_RunRotate(const unsigned *blit, unsigned char *video);

#ifdef __cplusplus
}
#endif

#endif
