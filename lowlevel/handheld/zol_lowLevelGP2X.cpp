// Handheld backend, system half: mappings, start-up with the register
// snapshot and shutdown that restores it, the millisecond clock, frame and
// line syncs, buttons and input devices, device services, the firmware check
// screen and the channel to the second core. Every hardware access goes
// through zol_lowLevelGP2XHw.h.
#include "zol_lowLevelGP2X.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "zol_coproc_layout.h"
#include "zol_lowLevelDbg.h"

int g_nGP2XMemFd = -1;
void *g_pGP2XRegs = 0;
void *g_pGP2XBlitRegs = 0;
unsigned char *g_pGP2XVideo = 0;
unsigned char *g_pGP2XUpper = 0;
int g_nGP2XModel = 0;
unsigned g_ulGP2XMode = 0;
int g_nGP2XDepth = 16;
int g_nGP2XWidth = 320, g_nGP2XHeight = 240;

static int g_nGP2XTouchFd = -1;
static int g_nGP2XEventFd[4] = {-1, -1, -1, -1};
static int g_nGP2XFirmware = 0;
static unsigned g_ulGP2XClockEpoch = 0;
static int g_bGP2XClockStarted = 0;
static unsigned g_ulGP2XFrameCount = 0;
static unsigned g_ulGP2XFrameEpoch = 0;
static unsigned g_ulGP2XConsoleFrame = 0;

// The registers the handheld's own software set, restored at shutdown.
static int g_bGP2XSnapshot = 0;
static const unsigned s_SnapshotPairs[2] = {0x290E, 0x2912};
static unsigned g_ulGP2XSnapshotPair[2];
static const unsigned short s_SnapshotRegs[51] = {
    0x904,  0x90A,  0x912,  0x91C,  0x91E,  0x924,  0x3010, 0x3014, 0x2800, 0x280A, 0x280C, 0x280E, 0x2820,
    0x2822, 0x2804, 0x2806, 0x2808, 0x2816, 0x281A, 0x281C, 0x281E, 0x2882, 0x2824, 0x2848, 0x2818, 0x2892,
    0x28DA, 0x28DC, 0x2880, 0x2826, 0x2846, 0x28DE, 0x28E0, 0x2906, 0x2908, 0x290C, 0x290E, 0x183A, 0x181E,
    0x1820, 0x291E, 0x2920, 0x2922, 0x2924, 0x2926, 0x2928, 0x292A, 0x292C, 0x292E, 0x2930, 0x2932};
static unsigned short g_usGP2XSnapshot[51];
// More registers the program changes, restored after those: the GPIO output
// that the TV modes and the battery LED set, the display's sync size, the
// first YUV plane's scaler and the second core's registers set at its start.
static const unsigned short s_SnapshotMoreRegs[10] = {0x106E, 0x1824, 0x1826, 0x2886, 0x2888,
                                                      0x288A, 0x288C, 0x288E, 0x3B44, 0x3B46};
static unsigned short g_usGP2XSnapshotMore[10];

// ---- Millisecond clock -------------------------------------------------------------------

// One reading of the real-time counter: whole seconds and 1/1024 s ticks,
// read again while the tick register is about to carry.
static unsigned ClockNow()
{
    unsigned t1, t2;
    do {
        t1 = GP2X_R32(0xC08) & 0x3FF;
        t2 = GP2X_R32(0xC08) & 0x3FF;
    } while (t1 > t2 || t1 == 1023 || t1 + 5 < t2);
    unsigned s = GP2X_R32(0xC04);
    return s * 1000 + ((t1 * 1000) >> 10);
}

static unsigned Clock()
{
    unsigned now = ClockNow();
    if (!g_bGP2XClockStarted) {
        g_bGP2XClockStarted = 1;
        g_ulGP2XClockEpoch = now;
    }
    return now - g_ulGP2XClockEpoch;
}

int ZOL_GetTime(unsigned *ms)
{
    *ms = Clock();
    return 0;
}

int ZOL_DelayMS(unsigned ms)
{
    unsigned target = Clock() + ms;
    while ((int)(Clock() - target) < 0) {
    }
    return 0;
}

int ZOL_GetFrameTime(unsigned *ms)
{
    unsigned now = Clock();
    if (g_ulGP2XFrameCount == 0)
        g_ulGP2XFrameEpoch = now;
    *ms = now - g_ulGP2XFrameEpoch;
    g_ulGP2XFrameCount++;
    return 0;
}

int ZOL_ResetFrameTime(void)
{
    g_ulGP2XFrameCount = 0;
    return 0;
}

int ZOL_GetFrameCount(unsigned *count)
{
    *count = g_ulGP2XFrameCount;
    return 0;
}

// ---- Input devices --------------------------------------------------------------------------

static void CloseEventDevices()
{
    for (int i = 0; i < 4; i++) {
        if (g_nGP2XEventFd[i] != -1)
            GP2XHW_Close(g_nGP2XEventFd[i]);
        g_nGP2XEventFd[i] = -1;
    }
}

static void OpenEventDevices()
{
    for (int i = 0; i < 4; i++) {
        char name[32];
        snprintf(name, sizeof name, "/dev/input/event%d", i);
        g_nGP2XEventFd[i] = GP2XHW_Open(name, O_RDWR | O_NONBLOCK);
        if (g_nGP2XEventFd[i] == -1)
            break;
    }
}

int ZOL_HIDDetection(int openDevices)
{
    CloseEventDevices();
    ZOL_DelayMS(20);
    if (openDevices)
        OpenEventDevices();
    return 0;
}

int ZOL_GetHIDEvent(unsigned short device, unsigned short *type, unsigned short *code, int *value)
{
    if (device >= 4 || g_nGP2XEventFd[device] == -1)
        return ZOL_HID_NO_DEVICE;
    unsigned char rec[16];
    if (GP2XHW_Read(g_nGP2XEventFd[device], rec, 16) != 16)
        return ZOL_HID_NO_EVENT;
    *type = (unsigned short)(rec[8] | rec[9] << 8);
    *code = (unsigned short)(rec[10] | rec[11] << 8);
    *value = (int)((unsigned)rec[12] | (unsigned)rec[13] << 8 | (unsigned)rec[14] << 16 | (unsigned)rec[15] << 24);
    return ZOL_HID_EVENT;
}

int ZOL_GetTouchScreen(short *x, short *y, short *pressure)
{
    if (g_nGP2XTouchFd == -1)
        return ZOL_ERR_NOT_AVAILABLE;
    unsigned char rec[8];
    if (GP2XHW_Read(g_nGP2XTouchFd, rec, 8) == 8) {
        *pressure = (short)(rec[0] | rec[1] << 8);
        *x = (short)(rec[2] | rec[3] << 8);
        *y = (short)(rec[4] | rec[5] << 8);
    }
    return 0;
}

int ZOL_GetGP2XInputState(unsigned *mask)
{
    unsigned m = ((GP2X_R16(0x1198) & 0xFF) | (GP2X_R16(0x1184) & 0xFF00) | ((GP2X_R16(0x1186) & 0xC0u) << 10) |
                  ((GP2X_R16(0x1186) & 0x800u) << 7)) ^
                 0x7FFFF;
    if ((m & ZOL_BTN_L) && (m & ZOL_BTN_R))
        m |= ZOL_BTN_EXIT;
    if (g_nGP2XModel > 255)
        m &= ~(unsigned)(ZOL_BTN_UPLEFT | ZOL_BTN_DOWNLEFT | ZOL_BTN_DOWNRIGHT | ZOL_BTN_UPRIGHT | ZOL_BTN_PUSH);
    *mask = m;
    return 0;
}

// ---- Synchronisation ------------------------------------------------------------------------

int ZOL_WaitVSync(void)
{
    if (g_ulGP2XMode <= 4) {
        while (!(GP2X_R16(0x1182) & 0x10)) {
        }
        while (GP2X_R16(0x1182) & 0x10) {
        }
    } else {
        GP2X_W16(0x2846, 0x20);
        while (!(GP2X_R16(0x2846) & 0x100)) {
        }
        while (GP2X_R16(0x2846) & 0x100) {
        }
    }
    return 0;
}

int ZOL_WaitVSync2(void)
{
    while (GP2X_R16(0x1182) & 0x10) {
    }
    while (!(GP2X_R16(0x1182) & 0x10)) {
    }
    return 0;
}

int ZOL_WaitHSync(void)
{
    while (!(GP2X_R16(0x1182) & 0x20)) {
    }
    while (GP2X_R16(0x1182) & 0x20) {
    }
    return 0;
}

int ZOL_WaitHwBlitter(int which)
{
    const unsigned reg = which == 0 ? 0x34 : 0x100;
    while (GP2X_BR32(reg) & 1) {
    }
    return 0;
}

// ---- Life cycle ---------------------------------------------------------------------------------

static void ReadFirmwareVersion()
{
    g_nGP2XFirmware = 0;
    int fd = GP2XHW_Open("/usr/gp2x/version", O_RDONLY);
    if (fd == -1)
        return;
    char text[64];
    int n = GP2XHW_Read(fd, text, sizeof text - 1);
    GP2XHW_Close(fd);
    int major, minor, patch;
    text[n > 0 ? n : 0] = 0;
    if (sscanf(text, "%d.%d.%d", &major, &minor, &patch) == 3)
        g_nGP2XFirmware = major << 16 | minor << 8 | patch;
}

int ZOL_InitLowLevelAPI(const char *)
{
    printf("Orvalith low-level display layer (GP2X MMSP2 registers)\n");
    g_bGP2XSnapshot = 0;
    ReadFirmwareVersion();

    g_nGP2XMemFd = GP2XHW_OpenMem();
    if (g_nGP2XMemFd == -1)
        return ZOL_ERR_INIT; // the access layer has said why
    g_nGP2XTouchFd = GP2XHW_Open("/dev/touchscreen/wm97xx", O_RDWR | O_NOCTTY);
    g_nGP2XModel = 0;
    if (g_nGP2XTouchFd != 0 && g_nGP2XTouchFd != -1)
        g_nGP2XModel = 256;
    g_ulGP2XFrameCount = 0;

    g_pGP2XRegs = GP2XHW_Map(g_nGP2XMemFd, GP2X_REG_PHYS, GP2X_REG_SIZE);
    g_pGP2XBlitRegs = GP2XHW_Map(g_nGP2XMemFd, GP2X_BLIT_PHYS, GP2X_BLIT_SIZE);
    if (!g_pGP2XRegs || !g_pGP2XBlitRegs) {
        // Nothing below can work without the registers.
        printf("Could not map the display controller registers\n");
        return ZOL_ERR_INIT;
    }

    if (g_nGP2XModel == 256) {
        GP2X_Clear16(0x1050, 0x300);
        if (!(GP2X_R16(0x1190) & 0x1000))
            g_nGP2XModel = 257;
    }

    CloseEventDevices();
    g_bGP2XClockStarted = 0;
    ZOL_DelayMS(20);
    OpenEventDevices();

    g_pGP2XVideo = (unsigned char *)GP2XHW_Map(g_nGP2XMemFd, GP2X_VIDEO_PHYS, GP2X_VIDEO_SIZE);
    g_pGP2XUpper = (unsigned char *)GP2XHW_Map(g_nGP2XMemFd, GP2X_UPPER_PHYS, GP2X_UPPER_SIZE);
    if (!g_pGP2XVideo || !g_pGP2XUpper) {
        printf("Could not map video memory and the second core's memory\n");
        return ZOL_ERR_INIT;
    }

    if (!(GP2X_R16(0x2800) & 0x100))
        g_ulGP2XMode = 0;
    else
        g_ulGP2XMode = GP2X_R16(0x2818) <= 270 ? 5 : 19;
    ZOL_GP2XModeSize(g_ulGP2XMode, &g_nGP2XWidth, &g_nGP2XHeight);
    static const int s_Depths[4] = {4, 8, 16, 24};
    g_nGP2XDepth = s_Depths[(GP2X_R16(0x28DA) >> 9) & 3];

    g_ulGP2XConsoleFrame = (unsigned)GP2X_R16(0x2914) << 16 | GP2X_R16(0x2912);
    for (int i = 0; i < 2; i++)
        g_ulGP2XSnapshotPair[i] = GP2X_RPair(s_SnapshotPairs[i]);
    for (int i = 0; i < 51; i++)
        g_usGP2XSnapshot[i] = GP2X_R16(s_SnapshotRegs[i]);
    for (int i = 0; i < 10; i++)
        g_usGP2XSnapshotMore[i] = GP2X_R16(s_SnapshotMoreRegs[i]);
    g_bGP2XSnapshot = 1;

    GP2X_W16(0x90A, 0xFFFF);
    GP2X_Set16(0x904, 0x400);
    GP2X_W16(0x2884, 0);
    return 0;
}

// The firmware's video memory: the upper half of the 64 MB of memory, above
// what the kernel manages. A 320x240 16-bit console frame fits in it whole or
// is not cleared.
static const unsigned GP2X_CONSOLE_FRAME_BYTES = 0x25800;
static const unsigned long long GP2X_FIRMWARE_VIDEO_START = 0x2000000, GP2X_FIRMWARE_VIDEO_END = 0x4000000;

static bool ConsoleFrameInVideoMemory(unsigned phys)
{
    return phys >= GP2X_FIRMWARE_VIDEO_START && phys + (unsigned long long)GP2X_CONSOLE_FRAME_BYTES <= GP2X_FIRMWARE_VIDEO_END;
}

int ZOL_FreeLowLevelAPI(int returnToLauncher)
{
    // After a start-up that failed before the snapshot, nothing of the
    // machine's was read: the second core, the console frame and the
    // registers are left as they are.
    if (g_pGP2XRegs && g_bGP2XSnapshot)
        ZOL_DualCoreStop();
    CloseEventDevices();
    if (g_nGP2XTouchFd != -1)
        GP2XHW_Close(g_nGP2XTouchFd);
    g_nGP2XTouchFd = -1;

    if (g_nGP2XMemFd != -1) {
        // The firmware's console frame is left black, where the address read
        // at start-up is one: inside the video memory the firmware uses.
        // Anything else (a firmware that left 0 there) would be the kernel's
        // memory or nothing at all.
        if (g_bGP2XSnapshot && !ConsoleFrameInVideoMemory(g_ulGP2XConsoleFrame)) {
            printf("The console frame address 0x%08X is outside video memory: the console is not cleared\n",
                   g_ulGP2XConsoleFrame);
        } else if (g_bGP2XSnapshot) {
            void *console = GP2XHW_Map(g_nGP2XMemFd, g_ulGP2XConsoleFrame, GP2X_CONSOLE_FRAME_BYTES);
            if (console) {
                memset(console, 0, GP2X_CONSOLE_FRAME_BYTES);
                GP2XHW_Unmap(console, GP2X_CONSOLE_FRAME_BYTES);
            }
        }
        if (g_bGP2XSnapshot && g_pGP2XRegs) {
            for (int i = 0; i < 2; i++)
                GP2X_WPair(s_SnapshotPairs[i], g_ulGP2XSnapshotPair[i]);
            for (int i = 0; i < 51; i++)
                GP2X_W16(s_SnapshotRegs[i], g_usGP2XSnapshot[i]);
            for (int i = 0; i < 10; i++)
                GP2X_W16(s_SnapshotMoreRegs[i], g_usGP2XSnapshotMore[i]);
        }
        GP2XHW_Unmap(g_pGP2XBlitRegs, GP2X_BLIT_SIZE);
        GP2XHW_Unmap(g_pGP2XRegs, GP2X_REG_SIZE);
        GP2XHW_Unmap(g_pGP2XVideo, GP2X_VIDEO_SIZE);
        GP2XHW_Unmap(g_pGP2XUpper, GP2X_UPPER_SIZE);
        g_pGP2XBlitRegs = g_pGP2XRegs = 0;
        g_pGP2XVideo = g_pGP2XUpper = 0;
        GP2XHW_CloseMem(g_nGP2XMemFd);
        g_nGP2XMemFd = -1;
    }
    if (returnToLauncher)
        GP2XHW_Exec("/usr/gp2x", "/usr/gp2x/gp2xmenu");
    return GP2XHW_RunFailed() ? 3 : 0;
}

// ---- Display queries ------------------------------------------------------------------------------

int ZOL_GetDisplayMode(unsigned *code, int *depth)
{
    *code = g_ulGP2XMode;
    *depth = g_nGP2XDepth;
    return 0;
}

int ZOL_GetDisplaySize(int *width, int *height)
{
    *width = g_nGP2XWidth;
    *height = g_nGP2XHeight;
    return 0;
}

int ZOL_GetVideoBasePtr(void **base)
{
    *base = g_pGP2XVideo;
    return 0;
}

// ---- Device services ------------------------------------------------------------------------------

int ZOL_GetCPUClock(unsigned *mhz)
{
    unsigned pll = GP2X_R16(0x912);
    unsigned m = (pll >> 8) & 0xFF, p = (pll >> 2) & 0x3F, s = pll & 3;
    unsigned d = (GP2X_R16(0x91C) & 7) + 1;
    unsigned f = ((9 * (m + 8)) << 13) / ((p + 2) << s) / d;
    *mhz = f / 10000;
    return 0;
}

int ZOL_SetCPUClock(unsigned mhz)
{
    unsigned n = (mhz * 30000) / 73728;
    GP2X_W16(0x910, ((n - 8) << 8) | 4);
    GP2X_Clear16(0x91C, 0x1C3);
    return 0;
}

int ZOL_GetPowerState(unsigned short *level)
{
    *level = GP2X_R16(0x4674) & 0x3FF;
    return 0;
}

int ZOL_GetBatteryLEDState(void)
{
    if (g_nGP2XModel == 256)
        return ZOL_ERR_NOT_AVAILABLE;
    return (GP2X_R16(0x118E) & 0x10) ? ZOL_LED_OFF : ZOL_LED_ON;
}

int ZOL_SetBatteryLEDState(int on)
{
    if (g_nGP2XModel == 256)
        return ZOL_ERR_NOT_AVAILABLE;
    unsigned v = GP2X_R16(0x118E);
    GP2X_W16(0x106E, on ? (v & ~0x10u) : (v | 0x10u));
    return 0;
}

int ZOL_GetSDState(void)
{
    if (GP2X_R16(0x1190) & 0x4000)
        return 7;
    return (GP2X_R16(0x1186) & 4) ? 9 : 8;
}

int ZOL_GetHardwareModel(int *model)
{
    *model = g_nGP2XModel;
    return 0;
}

int ZOL_GetFirmwareVersion(int *version)
{
    *version = g_nGP2XFirmware;
    return 0;
}

int ZOL_ReadMemRegister(unsigned address, unsigned short *value)
{
    *value = GP2X_R16(address & 0xFFFE & (GP2X_REG_SIZE - 1));
    return 0;
}

int ZOL_WriteMemRegister(unsigned address, unsigned short value)
{
    GP2X_W16(address & 0xFFFE & (GP2X_REG_SIZE - 1), value);
    return 0;
}

int ZOL_SaveOnDisk(int, const char *) { return ZOL_ERR_NOT_AVAILABLE; }

// ---- Firmware check ---------------------------------------------------------------------------------

int ZOL_CheckOpen2X(int showWarning, int allowProceeding)
{
    unsigned short frame;
    ZOL_ReadMemRegister(0x2912, &frame);
    if (frame == 0x1000)
        return 0;
    if (!showWarning)
        return ZOL_FIRMWARE_LEFT;
    ZOL_SetRGBStartAddress(0);
    ZOL_DbgClrScr(0, 0);
    ZOL_DbgColor(7, 0);
    ZOL_DbgPrint("            *** WARNING ***\n");
    ZOL_DbgColor(1, 0);
    ZOL_DbgPrint("\n\n\n");
    ZOL_DbgPrint("    WE HAVE DETECT A NO-GPH FIRMWARE\n");
    ZOL_DbgPrint("       ENVIRONMENT (e.g.: ");
    ZOL_DbgColor(8, 0);
    ZOL_DbgPrint("Open2X");
    ZOL_DbgColor(1, 0);
    ZOL_DbgPrint(").\n");
    ZOL_DbgPrint("\n");
    ZOL_DbgPrint("\n");
    ZOL_DbgPrint(" WE RECOMMEND TO GO IN COMPATIBLE MODE\n");
    ZOL_DbgPrint("      FIRST, THEN LAUNCH THIS FILE!\n");
    ZOL_DbgGotoXY(0, 15);
    ZOL_DbgPrint("       HOLD BOTH TRIGGERS TO EXIT.\n");
    ZOL_DbgGotoXY(0, 24);
    ZOL_DbgColor(12, 0);
    if (allowProceeding)
        ZOL_DbgPrint("At your risk: press B to proceed anyway.");
    ZOL_DbgDrawScr(0, 0);

    // B must be pressed alone after a moment with nothing pressed.
    unsigned previous = ZOL_BTN_B;
    for (;;) {
        unsigned mask;
        ZOL_GetGP2XInputState(&mask);
        if (mask & ZOL_BTN_EXIT)
            return ZOL_FIRMWARE_QUIT;
        ZOL_DelayMS(15);
        if (previous == 0 && mask == ZOL_BTN_B)
            break;
        previous = mask;
    }
    ZOL_DbgClrScr(0, 0);
    ZOL_DbgDrawScr(0, 0);
    return ZOL_FIRMWARE_LEFT;
}

// ---- Second core ----------------------------------------------------------------------------------------
// The coprocessor memory starts 1 MB into the upper memory; the second core
// sees it at its address 0x100000. The command array is at words 16..1015,
// the queue header at words 1016..1023; each core writes only its own words
// of it (zol_coproc_layout.h).

enum { HDR_WRITE, HDR_READ, HDR_COUNT, HDR_CAPACITY, HDR_SENT, HDR_PROCESSED, HDR_PRODUCER, HDR_CONSUMER };

static volatile unsigned *CoprocessorWords() { return (volatile unsigned *)(g_pGP2XUpper + 0x100000); }
static volatile unsigned *QueueHeader() { return CoprocessorWords() + ZOL_CP_QUEUE_HEADER; }

int ZOL_GetDualCoreMemPtr(void **mem)
{
    if (!mem)
        return ZOL_ERR_BAD_ARGUMENT;
    *mem = g_pGP2XUpper ? g_pGP2XUpper + 0x100000 : 0;
    return g_pGP2XUpper ? ZOL_OK : ZOL_ERR_INIT;
}

int ZOL_DualCoreStart(const void *program, unsigned byteLength)
{
    GP2X_W16(0x3B48, 0x83);
    GP2X_W16(0x3B40, 0);
    GP2X_W16(0x3B42, 0);
    GP2X_W16(0x3B44, 0xFFFF);
    GP2X_W16(0x3B46, 0xFFFF);
    GP2X_Set16(0x904, 1);
    if (program && byteLength && byteLength <= 0x100000)
        memcpy(g_pGP2XUpper, program, byteLength);
    volatile unsigned *h = QueueHeader();
    h[HDR_COUNT] = 0;
    h[HDR_READ] = 0;
    h[HDR_WRITE] = 0;
    h[HDR_PROCESSED] = 0;
    h[HDR_SENT] = 0;
    h[HDR_CONSUMER] = 0x100040;
    // The main core's own address of the array (its low 32 bits where
    // pointers are wider); the producer itself always goes through the map.
    h[HDR_PRODUCER] = (unsigned)(uintptr_t)(CoprocessorWords() + 16);
    h[HDR_CAPACITY] = 1000;
    for (int i = 0; i < 1000; i++)
        CoprocessorWords()[16 + i] = 0;
    GP2X_W16(0x3B48, 3);
    return GP2XHW_CoreStarted() ? 0 : ZOL_ERR_INIT;
}

int ZOL_DualCoreStop(void)
{
    GP2X_W16(0x3B48, 0x83);
    GP2X_Set16(0x904, 1);
    return 0;
}

int ZOL_DualCorePause(int pause)
{
    if (pause)
        GP2X_Clear16(0x904, 1);
    else
        GP2X_Set16(0x904, 1);
    return 0;
}

int ZOL_DualCoreSendCmd(unsigned command)
{
    // Waits while the queue is full.
    while (!ZOL_CP_QueuePut(QueueHeader(), CoprocessorWords() + 16, command)) {
    }
    return 0;
}

int ZOL_DualCoreGetSendCmdCount(unsigned *count)
{
    *count = QueueHeader()[HDR_SENT];
    return 0;
}

int ZOL_DualCoreGetCmdProcessedCount(unsigned *count)
{
    *count = ZOL_CP_Observe(&QueueHeader()[HDR_PROCESSED]);
    return 0;
}

int ZOL_WaitArm940T(void)
{
    while (ZOL_CP_QueueCount(QueueHeader()) != 0) {
    }
    return 0;
}
