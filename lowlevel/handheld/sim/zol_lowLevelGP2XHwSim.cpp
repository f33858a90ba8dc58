// The hardware-access layer over a simulated handheld (see zol_lowLevelGP2XSim.h).
// The register file, the blitter registers, video memory and upper memory
// are arrays; reads and writes of the registers that do something on the
// real machine (syncs, clocks, buttons, the encoder bus, the blitter, the
// palette ports, the second core) run the model here.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "zol_lowLevelGP2XHw.h"
#include "zol_lowLevelCommon.h"
#include "zol_lowLevelGP2XSim.h"
#include "zol_lowLevelGP2XSimThread.h"
#include "zol_coproc_layout.h"
#include "zol_lowLevelWin.h"


namespace {

const int kLines = 262;       // beam lines per frame
const int kBlankFrom = 250;   // first line of the vertical blank
const unsigned kIdleReads = 400; // clock readings without a frame that count as a busy wait

// Physical memory the program maps from the memory device: a shared
// mapping, as the handheld's own mappings of it are (zeroed, like the
// arrays of the rest of the machine; a profiler can tell it from the
// program's own memory by that).
class PhysicalMemory
{
public:
    explicit PhysicalMemory(size_t size) : m_size(size)
    {
        void *p = mmap(0, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            fprintf(stderr, "The simulated handheld's memory (%u bytes) could not be mapped.\n", (unsigned)size);
            abort();
        }
        m_p = (unsigned char *)p;
    }
    ~PhysicalMemory() { munmap(m_p, m_size); }
    PhysicalMemory(const PhysicalMemory &) = delete;
    PhysicalMemory &operator=(const PhysicalMemory &) = delete;
    unsigned char *data() const { return m_p; }

private:
    unsigned char *m_p;
    size_t m_size;
};

struct ButtonStep {
    unsigned at;
    unsigned mask;
};

struct Sim {
    std::vector<unsigned short> regs = std::vector<unsigned short>(GP2X_REG_SIZE / 2);
    std::vector<unsigned> blit = std::vector<unsigned>(GP2X_BLIT_SIZE / 4);
    PhysicalMemory video{GP2X_VIDEO_SIZE};
    PhysicalMemory upper{GP2X_UPPER_SIZE};
    unsigned palette[256] = {}, gamma[256] = {}, osdPalette[256] = {};
    unsigned paletteIndex = 0, gammaIndex = 0, osdIndex = 0; // in half entries

    // Settings.
    unsigned buttons = 0;
    std::vector<ButtonStep> script;
    int model = 0;
    bool foreign = false;
    std::string version;
    bool haveVersion = false;
    std::string root;
    std::atomic<bool> fixed{false};
    std::string capture;
    int captureEvery = 1;
    bool captureFailed = false; // a frame could not be written: the run fails
    bool settingsBad = false;   // a setting was refused: the machine does not start
    std::vector<unsigned> captureFrames; // or only the frames of these numbers

    // Clock and beam.
    int line = 0;
    unsigned frames = 0;       // vertical blanks so far
    unsigned idleSteps = 0;    // busy-wait advances of the virtual clock
    unsigned readsSinceFrame = 0;
    timespec start = {};
    timespec lastBlank = {};
    std::vector<unsigned> tickQueue;

    // Encoder and its bus.
    unsigned char encoder[256] = {};
    std::vector<std::pair<unsigned char, unsigned char>> encoderWrites;
    int sdaLine = 1, sclLine = 1;
    bool slaveLow = false;
    enum { IDLE, RECV, ACK, SEND, MACK } phase = IDLE;
    int bits = 0, byteIndex = 0, sendBit = 0;
    unsigned shift = 0, sendByte = 0;
    bool reading = false, ignored = false;
    unsigned char encReg = 0;
    unsigned fieldReads = 0;

    // Files, launcher, memory device.
    bool memOpen = false;
    bool launcher = false;
    unsigned failMap = 0;        // physical address whose mappings fail (0: none)
    bool failMapSet = false;
    std::vector<std::pair<unsigned, unsigned>> mapRequests; // every mapping asked for: address, size

    // Frame.
    std::vector<unsigned char> frame = std::vector<unsigned char>(720 * 576 * 3);
    int frameW = 320, frameH = 240;

    // Second core.
    GP2XSimThread *core = nullptr;
    std::atomic<bool> coreRun{false};
    std::atomic<bool> coreGo{false}; // a frame ends: the core carries out what is queued
};

Sim *s_sim = nullptr;

Sim &S()
{
    if (!s_sim)
        GP2XSim_Reset();
    return *s_sim;
}

unsigned short &Reg(unsigned off) { return S().regs[(off & (GP2X_REG_SIZE - 1)) >> 1]; }

// ---- Clock ---------------------------------------------------------------------------------------

unsigned NowMs()
{
    Sim &s = S();
    if (s.fixed) {
        unsigned long long n = s.frames + 3ull * s.idleSteps;
        return (unsigned)(n * 1000 / 60);
    }
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    long long ms = (t.tv_sec - s.start.tv_sec) * 1000LL + (t.tv_nsec - s.start.tv_nsec) / 1000000;
    return (unsigned)ms;
}

// A reading of the clock outside a frame's normal work: a busy wait.
void NoteClockRead()
{
    Sim &s = S();
    if (s.fixed && ++s.readsSinceFrame >= kIdleReads) {
        s.readsSinceFrame = 0;
        s.idleSteps++;
    }
}

unsigned Ticks(unsigned ms) { return ((ms % 1000) * 1024 + 999) / 1000; }

// ---- Buttons ---------------------------------------------------------------------------------------

unsigned HeldButtons()
{
    Sim &s = S();
    unsigned held = s.buttons;
    const unsigned now = NowMs();
    for (const ButtonStep &b : s.script)
        if (b.at <= now)
            held = b.mask;
    return held;
}

// GPIO input levels: a pressed button reads 0.
unsigned short GpioRead(unsigned off)
{
    const unsigned m = HeldButtons();
    switch (off) {
    case 0x1198: return (unsigned short)(~m & 0xFF);
    case 0x1184: return (unsigned short)(~m & 0xFF00);
    case 0x1186: return (unsigned short)((~(m >> 10) & 0xC0) | (~(m >> 7) & 0x800) | (Reg(off) & ~0x8C0u));
    default: return Reg(off);
    }
}

// ---- Frames ----------------------------------------------------------------------------------------

void CompletePendingBlits();
void FinishCoreWork(Sim &s);

void VerticalBlank()
{
    Sim &s = S();
    CompletePendingBlits();
    FinishCoreWork(s);
    s.frames++;
    s.readsSinceFrame = 0;
    // Frames count from 1 like the desktop's presented frames (the first
    // shows the title card), and the same ones are kept under the same
    // numbers. While capturing, only the frames kept are drawn: nobody sees
    // the others.
    int number = 0;
    const bool keep = !s.capture.empty() && ZOL_WinCaptureKeeps(s.frames - 1, s.captureEvery, s.captureFrames.data(),
                                                                (int)s.captureFrames.size(), &number);
    if (keep || (s.capture.empty() && !s.captureFailed)) {
        GP2XSimDisplay d = {s.regs.data(), s.palette, s.gamma, s.osdPalette, s.video.data(), s.upper.data()};
        GP2XSim_DecodeFrame(&d, s.frame.data(), &s.frameW, &s.frameH);
    }
    if (keep) {
        int err = 0;
        if (!ZOL_WinWriteCapture(s.capture.c_str(), number, s.frame.data(), s.frameW, s.frameH, (size_t)s.frameW * 3,
                                 &err)) {
            // One line, then no more attempts: the demo itself goes on.
            ZOL_WinCaptureStopped(s.capture.c_str(), number, err);
            s.capture.clear();
            s.captureFailed = true;
        }
    }
    if (!s.fixed) {
        // Real time: one frame every 1000/60 ms.
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long due = s.lastBlank.tv_sec * 1000000000LL + s.lastBlank.tv_nsec + 16666667;
        long long cur = now.tv_sec * 1000000000LL + now.tv_nsec;
        if (due > cur) {
            timespec wait = {(time_t)((due - cur) / 1000000000LL), (long)((due - cur) % 1000000000LL)};
            nanosleep(&wait, 0);
        }
        clock_gettime(CLOCK_MONOTONIC, &s.lastBlank);
    }
}

// The beam moves one line per read of a sync register.
int BeamStep()
{
    Sim &s = S();
    if (++s.line >= kLines) {
        s.line = 0;
        VerticalBlank();
    }
    return s.line;
}

// ---- Blitter ------------------------------------------------------------------------------------------

void CompletePendingBlits()
{
    Sim &s = S();
    if (s.blit[0x34 / 4] & 1) {
        GP2XSim_RunBlit(s.blit.data(), s.video.data());
        s.blit[0x34 / 4] &= ~1u;
    }
    if (s.blit[0x100 / 4] & 1) {
        GP2XSim_RunRotate(s.blit.data(), s.video.data());
        s.blit[0x100 / 4] &= ~1u;
    }
}

// ---- TV encoder on the two-wire bus -----------------------------------------------------------------

void EncoderByte(Sim &s, unsigned byte)
{
    if (s.byteIndex == 0) {
        s.reading = byte == 0x8B;
        s.ignored = byte != 0x8A && byte != 0x8B;
    } else if (s.byteIndex == 1) {
        s.encReg = (unsigned char)byte;
    } else {
        s.encoder[s.encReg] = (unsigned char)byte;
        s.encoderWrites.push_back({s.encReg, (unsigned char)byte});
        s.encReg++;
    }
    s.byteIndex++;
}

unsigned char EncoderValue(Sim &s, unsigned char reg)
{
    if (reg == 6) // field counter: changes with every look
        return (unsigned char)((s.encoder[6] & 0xF0) | ((++s.fieldReads >> 1) & 1));
    if (reg == 2) // caption buffer always free
        return (unsigned char)(s.encoder[2] & ~8u);
    return s.encoder[reg];
}

void BusLines(Sim &s)
{
    const unsigned dir = Reg(0x1022), out = Reg(0x1062);
    const int sdaMaster = (dir & 3) == 1 ? (int)(out & 1) : 1;
    const int scl = (dir & 0xC) == 4 ? (int)((out >> 1) & 1) : 1;
    const int sda = sdaMaster && !s.slaveLow;
    const int oldSda = s.sdaLine, oldScl = s.sclLine;
    s.sdaLine = sda;
    s.sclLine = scl;
    if (oldScl && scl && oldSda != sda) {
        if (!sda) { // start
            s.phase = Sim::RECV;
            s.bits = 0;
            s.shift = 0;
            s.byteIndex = 0;
            s.ignored = false;
        } else { // stop
            s.phase = Sim::IDLE;
            s.slaveLow = false;
        }
        return;
    }
    if (!oldScl && scl) { // rising clock: sample
        if (s.phase == Sim::RECV && s.bits < 8) {
            s.shift = s.shift << 1 | (unsigned)sda;
            s.bits++;
        } else if (s.phase == Sim::MACK && sda) {
            s.phase = Sim::IDLE; // the master wants no more
        }
    } else if (oldScl && !scl) { // falling clock: the encoder drives
        if (s.phase == Sim::RECV && s.bits == 8) {
            EncoderByte(s, s.shift);
            s.phase = Sim::ACK;
            s.slaveLow = !s.ignored;
        } else if (s.phase == Sim::ACK) {
            s.slaveLow = false;
            if (s.ignored) {
                s.phase = Sim::IDLE;
            } else if (s.reading) {
                s.phase = Sim::SEND;
                s.sendByte = EncoderValue(s, s.encReg);
                s.sendBit = 7;
                s.slaveLow = !((s.sendByte >> 7) & 1);
            } else {
                s.phase = Sim::RECV;
                s.bits = 0;
                s.shift = 0;
            }
        } else if (s.phase == Sim::SEND) {
            if (--s.sendBit >= 0) {
                s.slaveLow = !((s.sendByte >> s.sendBit) & 1);
            } else {
                s.slaveLow = false;
                s.phase = Sim::MACK;
            }
        }
        s.sdaLine = sdaMaster && !s.slaveLow;
    }
}

// ---- Second core -----------------------------------------------------------------------------------------

// The second core. On the real clock it busy-polls the queue, as the
// handheld's does. On the virtual clock it sleeps until a frame ends and then
// carries out everything queued (FinishCoreWork), as the desktop's emulated
// second core does, so that what a frame sees of its work does not depend on
// how fast this thread runs. A main core that waits on the queue itself
// without ending a frame is served after a second of real time.
bool CoreQueued(const Sim *s)
{
    volatile unsigned *h = (volatile unsigned *)(s->upper.data() + 0x100000) + ZOL_CP_QUEUE_HEADER;
    return ZOL_CP_Observe(&h[ZOL_CPQ_COUNT]) != 0;
}

// What the sleeping core waits for on the virtual clock.
int CoreMayGo(void *arg)
{
    const Sim *s = (const Sim *)arg;
    return !s->coreRun.load() || (s->coreGo.load() && CoreQueued(s));
}

void CoreLoop(void *arg)
{
    Sim *s = (Sim *)arg;
    volatile unsigned *w = (volatile unsigned *)(s->upper.data() + 0x100000);
    volatile unsigned *h = w + ZOL_CP_QUEUE_HEADER;
    auto clocked = [s] { return (__atomic_load_n(&s->regs[0x904 / 2], __ATOMIC_ACQUIRE) & 1) != 0; };
    auto pending = [s] { return CoreQueued(s); };
    auto runOne = [s, w, h] {
        unsigned r = h[1];
        if (r >= 1000)
            r = 0;
        const unsigned command = w[16 + r];
        h[1] = r + 1 >= 1000 ? 0 : r + 1;
        // The second core runs the same dispatcher as the desktop's thread,
        // on its view of the coprocessor memory and of video memory.
        ZOL_Arm940T_Main(command, (unsigned *)(s->upper.data() + 0x100000), s->video.data());
        // processed before count falls: a main core that saw the queue empty
        // sees the final count. count falls under the lock the main core takes.
        ZOL_CP_Publish(&h[ZOL_CPQ_PROCESSED], h[ZOL_CPQ_PROCESSED] + 1);
        ZOL_CP_ChangeCount(w + ZOL_CP_QUEUE_LOCK, &h[ZOL_CPQ_COUNT], -1);
    };
    while (s->coreRun.load()) {
        if (s->fixed) {
            const bool go = GP2XSim_ThreadWaitUntil(CoreMayGo, s, 1000);
            if (!s->coreRun.load())
                break;
            if (!go && !pending())
                continue;
            while (s->coreRun.load() && clocked() && pending())
                runOne();
            continue;
        }
        if (!clocked() || !pending()) {
            GP2XSim_ThreadYield();
            continue;
        }
        runOne();
    }
}

// Virtual clock, at the end of every frame: the second core, when it runs,
// carries out everything queued before the next frame begins.
void FinishCoreWork(Sim &s)
{
    if (!s.fixed || !s.core || !(__atomic_load_n(&Reg(0x904), __ATOMIC_ACQUIRE) & 1) || !CoreQueued(&s))
        return;
    s.coreGo = true;
    GP2XSim_ThreadWake();
    while (CoreQueued(&s))
        GP2XSim_ThreadYield();
    s.coreGo = false;
}

void StopCore(Sim &s)
{
    if (s.core) {
        s.coreRun = false;
        GP2XSim_ThreadWake();
        GP2XSim_ThreadJoin(s.core);
        s.core = nullptr;
    }
}

void CoreControl(Sim &s, unsigned short value)
{
    if (value == 0x83) {
        StopCore(s);
    } else if (value == 3 && !s.core) {
        s.coreRun = true;
        s.core = GP2XSim_ThreadStart(CoreLoop, &s);
    }
}

// ---- Register side effects ------------------------------------------------------------------------------

unsigned short RegRead(unsigned off)
{
    Sim &s = S();
    switch (off) {
    case 0x1182: {
        const int line = BeamStep();
        unsigned v = Reg(off) & ~0x31u;
        if (line >= kBlankFrom)
            v |= 0x10;
        if (line & 1)
            v |= 0x20;
        return (unsigned short)(v | (unsigned)s.sdaLine);
    }
    case 0x2846: {
        const int line = BeamStep();
        return (unsigned short)((Reg(off) & ~0x100u) | (line >= kBlankFrom ? 0x100u : 0u));
    }
    case 0x1198:
    case 0x1184:
    case 0x1186: return GpioRead(off);
    default: return Reg(off);
    }
}

void PortWrite(unsigned *table, unsigned &index, unsigned short value)
{
    const unsigned e = (index >> 1) & 255;
    if (index & 1)
        table[e] = (table[e] & 0xFFFF) | (unsigned)value << 16;
    else
        table[e] = (table[e] & 0xFFFF0000u) | value;
    index = (index + 1) & 511;
}

void RegWrite(unsigned off, unsigned short value)
{
    Sim &s = S();
    switch (off) {
    case 0x910:
        Reg(0x912) = value; // the PLL takes the new setting
        break;
    case 0x2958: s.paletteIndex = value & 511; return;
    case 0x295A: PortWrite(s.palette, s.paletteIndex, value); return;
    case 0x295C: s.gammaIndex = value & 511; return;
    case 0x295E: PortWrite(s.gamma, s.gammaIndex, value); return;
    case 0x2954: s.osdIndex = value & 511; return;
    case 0x2956: PortWrite(s.osdPalette, s.osdIndex, value); return;
    case 0x3B48:
        Reg(off) = value;
        CoreControl(s, value);
        return;
    case 0x904:
        __atomic_store_n(&Reg(off), value, __ATOMIC_RELEASE);
        return;
    default: break;
    }
    Reg(off) = value;
    if (off == 0x1062 || off == 0x1022)
        BusLines(s);
}

// ---- Files ---------------------------------------------------------------------------------------------------
// Fake descriptors for what the settings provide; real ones under the device root.

const int kVersionFd = 1 << 20, kTouchFd = (1 << 20) + 1;
unsigned s_versionPos = 0;

void ParseButtons(Sim &s, const char *text)
{
    while (text && *text) {
        char *end;
        unsigned long at = strtoul(text, &end, 0);
        if (*end != ':')
            break;
        unsigned long mask = strtoul(end + 1, &end, 0);
        s.script.push_back({(unsigned)at, (unsigned)mask});
        text = *end == ',' ? end + 1 : nullptr;
    }
}

void SetOutputRegs(unsigned code)
{
    if (code >= 19) {
        Reg(0x2800) = 0x13A9;
        Reg(0x2818) = 287;
    } else if (code >= 5) {
        Reg(0x2800) = 0x03A9;
        Reg(0x2818) = 239;
    } else {
        Reg(0x2800) = 0x0005;
        Reg(0x2818) = 240;
    }
}

} // namespace

// ---- Simulation control ---------------------------------------------------------------------------------------

void GP2XSim_Reset(void)
{
    if (s_sim)
        StopCore(*s_sim);
    delete s_sim;
    s_sim = new Sim;
    Sim &s = *s_sim;
    clock_gettime(CLOCK_MONOTONIC, &s.start);
    s.lastBlank = s.start;
    s_versionPos = 0;

    // What the maker's firmware leaves: a 320x240 16-bit console on the
    // panel, its frame at 0x3901000, 200 MHz, every button released.
    SetOutputRegs(0);
    Reg(0x2912) = 0x1000;
    Reg(0x2914) = 0x0390;
    Reg(0x290E) = 0x1000;
    Reg(0x2910) = 0x0390;
    Reg(0x28DA) = 0x04AB;
    Reg(0x2880) = 0x1040;
    Reg(0x3010) = 320;
    Reg(0x3014) = 240;
    Reg(0x290C) = 640;
    Reg(0x2906) = 1024;
    Reg(0x912) = 0x4904;
    Reg(0x91C) = 0;
    Reg(0x904) = 0x0800;
    Reg(0x1190) = 0x1000;
    Reg(0x4674) = 1000;
    Reg(0x118E) = 0x10;
    Reg(0x1022) = 0;
    Reg(0x1062) = 0x7;
    // Picture controls at saturation 128 and hue 0 in all four quadrants.
    for (unsigned q = 0; q < 4; q++) {
        Reg(0x2936 + 4 * q) = 0x3F00;
        Reg(0x2938 + 4 * q) = 0x003F;
    }
    s.encoder[6] = 0x10;

    const char *clock = getenv("ORVALITH_CLOCK");
    s.fixed = clock && strcmp(clock, "fixed") == 0;
    const char *capture = 0;
    int every = 1, count = 0;
    s.captureFrames.resize(ZOL_CAPTURE_FRAMES_MAX);
    s.settingsBad = ZOL_WinCaptureSettings(&capture, &every, s.captureFrames.data(), &count) != 0;
    s.captureFrames.resize((size_t)count);
    if (capture)
        GP2XSim_SetCapture(capture, every);
    const char *mode = getenv("ORVALITH_MODE");
    if (mode && *mode)
        GP2XSim_SetOutput((unsigned)atoi(mode));
    const char *model = getenv("ORVALITH_SIM_MODEL");
    if (model && *model)
        GP2XSim_SetModel(atoi(model));
    const char *version = getenv("ORVALITH_SIM_VERSION");
    if (version)
        GP2XSim_SetVersion(version);
    const char *firmware = getenv("ORVALITH_SIM_FIRMWARE");
    GP2XSim_SetForeignFirmware(firmware && strcmp(firmware, "other") == 0);
    ParseButtons(s, getenv("ORVALITH_SIM_BUTTONS"));
    const char *root = getenv("ORVALITH_SIM_ROOT");
    if (root)
        s.root = root;
}

void GP2XSim_SetButtons(unsigned mask)
{
    S().buttons = mask;
    S().script.clear();
}

void GP2XSim_SetModel(int model)
{
    S().model = model;
    // Bit 12 of 0x1190 reads 0 on the 257 model.
    Reg(0x1190) = (unsigned short)(model == 257 ? Reg(0x1190) & ~0x1000u : Reg(0x1190) | 0x1000u);
}

void GP2XSim_SetForeignFirmware(int foreign)
{
    S().foreign = foreign != 0;
    Reg(0x2912) = foreign ? 0x8000 : 0x1000;
}

void GP2XSim_SetVersion(const char *text)
{
    S().haveVersion = text != nullptr;
    S().version = text ? text : "";
}

void GP2XSim_SetDeviceRoot(const char *dir) { S().root = dir ? dir : ""; }

void GP2XSim_SetOutput(unsigned code) { SetOutputRegs(code); }

void GP2XSim_SetFixedClock(int fixed) { S().fixed = fixed != 0; }

void GP2XSim_SetCapture(const char *prefix, int every)
{
    S().capture = prefix ? prefix : "";
    S().captureEvery = every < 1 ? 1 : every;
    S().captureFailed = false;
}

void GP2XSim_FailMap(unsigned phys)
{
    S().failMap = phys;
    S().failMapSet = true;
}

void GP2XSim_QueueTicks(const unsigned *ticks, int count)
{
    for (int i = 0; i < count; i++)
        S().tickQueue.push_back(ticks[i]);
}

unsigned short GP2XSim_Reg16(unsigned offset) { return Reg(offset); }
unsigned GP2XSim_Blit32(unsigned offset) { return S().blit[(offset & (GP2X_BLIT_SIZE - 1)) >> 2]; }
unsigned char GP2XSim_EncoderReg(unsigned char reg) { return S().encoder[reg]; }
int GP2XSim_EncoderWriteCount(void) { return (int)S().encoderWrites.size(); }
void GP2XSim_EncoderWrite(int index, unsigned char *reg, unsigned char *value)
{
    *reg = S().encoderWrites.at((size_t)index).first;
    *value = S().encoderWrites.at((size_t)index).second;
}
unsigned char *GP2XSim_Video(void) { return S().video.data(); }
unsigned char *GP2XSim_Upper(void) { return S().upper.data(); }
const unsigned char *GP2XSim_Frame(int *width, int *height)
{
    *width = S().frameW;
    *height = S().frameH;
    return S().frame.data();
}
unsigned GP2XSim_FrameCount(void) { return S().frames; }
int GP2XSim_LauncherRequested(void) { return S().launcher; }
int GP2XSim_MemOpen(void) { return S().memOpen; }
int GP2XSim_MapRequestCount(void) { return (int)S().mapRequests.size(); }
void GP2XSim_MapRequest(int index, unsigned *phys, unsigned *size)
{
    *phys = S().mapRequests.at((size_t)index).first;
    *size = S().mapRequests.at((size_t)index).second;
}
unsigned GP2XSim_Now(void) { return NowMs(); }

// ---- The access layer ------------------------------------------------------------------------------------------------

// A machine whose settings were refused (the reason is printed) has no memory device.
int GP2XHW_OpenMem(void)
{
    if (S().settingsBad)
        return -1;
    S().memOpen = true;
    return 1 << 21;
}

void GP2XHW_CloseMem(int) { S().memOpen = false; }

void *GP2XHW_Map(int fd, unsigned phys, unsigned size)
{
    Sim &s = S();
    s.mapRequests.push_back({phys, size});
    if (fd != 1 << 21 || !s.memOpen || (s.failMapSet && phys == s.failMap))
        return 0;
    if (phys == GP2X_REG_PHYS && size == GP2X_REG_SIZE)
        return s.regs.data();
    if (phys == GP2X_BLIT_PHYS && size == GP2X_BLIT_SIZE)
        return s.blit.data();
    const unsigned long long end = (unsigned long long)phys + size;
    if (phys >= GP2X_VIDEO_PHYS && end <= GP2X_VIDEO_PHYS + (unsigned long long)GP2X_VIDEO_SIZE)
        return s.video.data() + (phys - GP2X_VIDEO_PHYS);
    if (phys >= GP2X_UPPER_PHYS && end <= GP2X_UPPER_PHYS + (unsigned long long)GP2X_UPPER_SIZE)
        return s.upper.data() + (phys - GP2X_UPPER_PHYS);
    return 0;
}

void GP2XHW_Unmap(void *, unsigned) {}

unsigned short GP2XHW_Read16(void *map, unsigned offset)
{
    Sim &s = S();
    if (map == s.regs.data())
        return RegRead(offset & (GP2X_REG_SIZE - 2));
    return (unsigned short)(GP2XHW_Read32(map, offset & ~3u) >> (offset & 2 ? 16 : 0));
}

void GP2XHW_Write16(void *map, unsigned offset, unsigned short value)
{
    Sim &s = S();
    if (map == s.regs.data())
        RegWrite(offset & (GP2X_REG_SIZE - 2), value);
}

unsigned GP2XHW_Read32(void *map, unsigned offset)
{
    Sim &s = S();
    if (map == s.regs.data()) {
        const unsigned off = offset & (GP2X_REG_SIZE - 4);
        if (off == 0xC04 || off == 0xC08) {
            NoteClockRead();
            if (off == 0xC08 && !s.tickQueue.empty()) {
                unsigned t = s.tickQueue.front();
                s.tickQueue.erase(s.tickQueue.begin());
                return t & 0x3FF;
            }
            const unsigned now = NowMs();
            return off == 0xC04 ? now / 1000 : Ticks(now);
        }
        return Reg(off) | (unsigned)Reg(off + 2) << 16;
    }
    if (map == s.blit.data()) {
        const unsigned off = offset & (GP2X_BLIT_SIZE - 4);
        // A running blit or rotation ends by the time anyone looks.
        if (off == 0x34 || off == 0x100)
            CompletePendingBlits();
        return s.blit[off >> 2];
    }
    return 0;
}

void GP2XHW_Write32(void *map, unsigned offset, unsigned value)
{
    Sim &s = S();
    if (map == s.regs.data()) {
        const unsigned off = offset & (GP2X_REG_SIZE - 4);
        RegWrite(off, (unsigned short)value);
        RegWrite(off + 2, (unsigned short)(value >> 16));
    } else if (map == s.blit.data()) {
        s.blit[(offset & (GP2X_BLIT_SIZE - 4)) >> 2] = value;
    }
}

int GP2XHW_Open(const char *path, int flags)
{
    Sim &s = S();
    if (strcmp(path, "/usr/gp2x/version") == 0) {
        if (!s.haveVersion)
            return -1;
        s_versionPos = 0;
        return kVersionFd;
    }
    if (strcmp(path, "/dev/touchscreen/wm97xx") == 0)
        return s.model == 256 || s.model == 257 ? kTouchFd : -1;
    if (s.root.empty())
        return -1;
    return open((s.root + path).c_str(), flags);
}

int GP2XHW_Read(int fd, void *buffer, unsigned bytes)
{
    Sim &s = S();
    if (fd == kVersionFd) {
        unsigned n = (unsigned)s.version.size() - s_versionPos;
        if (n > bytes)
            n = bytes;
        memcpy(buffer, s.version.data() + s_versionPos, n);
        s_versionPos += n;
        return (int)n;
    }
    if (fd == kTouchFd) {
        // No finger on the screen: pressure 0 at the last place.
        memset(buffer, 0, bytes < 8 ? bytes : 8);
        return bytes < 8 ? (int)bytes : 8;
    }
    return (int)read(fd, buffer, bytes);
}

void GP2XHW_Close(int fd)
{
    if (fd >= 0 && fd != kVersionFd && fd != kTouchFd)
        close(fd);
}

void GP2XHW_Exec(const char *, const char *) { S().launcher = true; }

int GP2XHW_RunFailed(void) { return S().captureFailed ? 1 : 0; }
