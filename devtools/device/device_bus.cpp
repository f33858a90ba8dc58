// The handheld's bus for qemu-arm's TCG plugin interface (qemu 7.2, API
// version 1): the real TheOrvalith.gpe maps the registers, the blitter and the
// memories through "/dev/mem", which in the model's private mount namespace is
// an image file (devtools/device/orvalith_device.cpp). The program's loads and
// stores land in that file; this plugin watches the access layer's register
// accesses (the four functions GP2XHW_Read16/Write16/Read32/Write32, by
// address) and applies the simulated display controller's rules to them: the
// same register core as TheOrvalith_sim (lowlevel/handheld/sim), attached to
// the image's pages. Frames are drawn and captured by that machine at every
// vertical blank, in step with the guest, which is held while it runs.
//
// Arguments (qemu-arm -plugin device_bus.so,image=FILE,access=START-END,...):
//   image   the image file standing in for physical memory
//   access  a range of guest addresses whose memory accesses are the access
//           layer's (hex, end exclusive); up to eight
//   launch  firmware (default): the firmware's state at launch is written
//           into the registers; keep: the image is left as it is (a hostile
//           launch state)
//   core    a file naming the command (one word a line) that plays the
//           second core on the same image: started when the program starts
//           the second core, stopped when it stops it. Without it the
//           simulator's second core runs the coprocessor program here.
//   log     file for the model's own record: one line per mapping made,
//           "map PHYS SIZE"; at the end "frames N" and, for every register
//           not as it was at launch, "register OFFSET LAUNCH END" (hex; the
//           registers that change when read and the write ports left out)
// Settings of the frames (clock, captures, display mode) come from the
// environment, as TheOrvalith_sim reads them.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../qemu_plugin_api.h"
#include "device_core.h"
#include "zol_lowLevelGP2XHw.h"
#include "zol_lowLevelGP2XSim.h"

#define DEVICE_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) int qemu_plugin_version = 1;
}

namespace {

// Linux system call numbers of the ARM programs.
const int64_t kSysMunmap = 91, kSysMmap2 = 192;
const uint64_t kMapShared = 1;

struct Mapping {
    uint64_t vaddr, size, phys;
};

struct Range {
    uint64_t start, end;
};

std::vector<Range> s_access;
std::vector<Mapping> s_maps;
uint64_t s_pending[6]; // arguments of the mmap2 in progress
bool s_mmapPending = false;
FILE *s_log = nullptr;
DeviceImage s_image;
std::vector<std::string> s_coreCommand;
pid_t s_corePid = 0;
std::vector<unsigned short> s_launchRegs;

// Registers whose content is not the program's to restore: those that
// change when read, the palette, gamma and OSD palette ports (index and
// data), the PLL's status, which follows its setting, and the second core's
// control, which the program leaves stopped.
bool Volatile(unsigned off)
{
    switch (off) {
    case 0x1182: case 0x2846: case 0x1198: case 0x1184: case 0x1186:
    case 0xC04: case 0xC06: case 0xC08: case 0xC0A:
    case 0x2954: case 0x2956: case 0x2958: case 0x295A: case 0x295C: case 0x295E:
    case 0x912: case 0x3B48:
        return true;
    default:
        return false;
    }
}

bool InAccessLayer(uint64_t pc)
{
    for (const Range &r : s_access)
        if (pc >= r.start && pc < r.end)
            return true;
    return false;
}

void Access(unsigned int, qemu_plugin_meminfo_t info, uint64_t vaddr, void *)
{
    for (const Mapping &m : s_maps) {
        if (vaddr - m.vaddr >= m.size)
            continue;
        const uint64_t phys = m.phys + (vaddr - m.vaddr);
        const int bytes = 1 << qemu_plugin_mem_size_shift(info);
        if (qemu_plugin_mem_is_store(info))
            GP2XSim_AfterWrite((unsigned)phys, bytes);
        else
            GP2XSim_AfterRead((unsigned)phys, bytes);
        return;
    }
}

void Translate(qemu_plugin_id_t, struct qemu_plugin_tb *tb)
{
    const size_t n = qemu_plugin_tb_n_insns(tb);
    for (size_t i = 0; i < n; i++) {
        struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        if (InAccessLayer(qemu_plugin_insn_vaddr(insn)))
            qemu_plugin_register_vcpu_mem_cb(insn, Access, QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, nullptr);
    }
}

void Syscall(qemu_plugin_id_t, unsigned int, int64_t num, uint64_t a1, uint64_t a2, uint64_t a3, uint64_t a4,
             uint64_t a5, uint64_t a6, uint64_t, uint64_t)
{
    if (num == kSysMmap2) {
        const uint64_t args[6] = {a1, a2, a3, a4, a5, a6};
        memcpy(s_pending, args, sizeof args);
        s_mmapPending = true;
    } else if (num == kSysMunmap) {
        for (size_t i = 0; i < s_maps.size(); i++)
            if (s_maps[i].vaddr == (a1 & 0xFFFFFFFFu)) {
                s_maps.erase(s_maps.begin() + (long)i);
                break;
            }
    }
}

void SyscallReturn(qemu_plugin_id_t, unsigned int, int64_t num, int64_t ret)
{
    if (num != kSysMmap2 || !s_mmapPending)
        return;
    s_mmapPending = false;
    const uint32_t addr = (uint32_t)ret;
    // Only shared mappings of a file reach the image (the program maps
    // nothing else shared); a failed mmap2 returns -errno.
    if (addr >= 0xFFFFF000u || !(s_pending[3] & kMapShared) || (int32_t)s_pending[4] < 0)
        return;
    const Mapping m = {addr, s_pending[1] & 0xFFFFFFFFu, (s_pending[5] & 0xFFFFFu) << 12};
    s_maps.push_back(m);
    if (s_log)
        fprintf(s_log, "map %#llx %#llx\n", (unsigned long long)m.phys, (unsigned long long)m.size);
}

// ---- The second core on its own emulator ---------------------------------------------

void StopCore()
{
    if (s_corePid > 0) {
        kill(s_corePid, SIGKILL);
        waitpid(s_corePid, nullptr, 0);
        s_corePid = 0;
    }
}

void CoreControl(void *, unsigned short value)
{
    if (value == 0x83) {
        StopCore();
    } else if (value == 3 && s_corePid == 0) {
        std::vector<char *> argv;
        for (std::string &a : s_coreCommand)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        // Not fork(): qemu's handlers for a fork would run in the child
        // while this thread is inside the emulator's own critical section.
        pid_t pid;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
            s_corePid = pid;
        else
            qemu_plugin_outs("device bus: cannot start the second core\n");
    }
}

// At the end of every frame, the second core finishes what was queued
// (while the program lets it run: its clock bit in 0x904).
void CoreFrameEnd(void *)
{
    if (s_corePid <= 0 || !(s_image.regs[0x904 / 2] & 1))
        return;
    int status;
    if (waitpid(s_corePid, &status, WNOHANG) == s_corePid) {
        qemu_plugin_outs("device bus: the second core's emulator has ended\n");
        s_corePid = 0;
        return;
    }
    if (!DeviceWaitQueueDrained(&s_image, 20000))
        qemu_plugin_outs("device bus: the second core did not finish its queue within 20 s\n");
}

void AtExit(qemu_plugin_id_t, void *)
{
    StopCore();
    if (s_log) {
        fprintf(s_log, "frames %u\n", GP2XSim_FrameCount());
        for (unsigned off = 0; off < GP2X_REG_SIZE; off += 2)
            if (!Volatile(off) && s_image.regs[off / 2] != s_launchRegs[off / 2])
                fprintf(s_log, "register %#x %#x %#x\n", off, s_launchRegs[off / 2], s_image.regs[off / 2]);
        fclose(s_log);
        s_log = nullptr;
    }
}

} // namespace

DEVICE_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *, int argc, char **argv)
{
    const char *image = nullptr;
    bool launchState = true;
    for (int i = 0; i < argc; i++) {
        const char *a = argv[i];
        if (strncmp(a, "image=", 6) == 0) {
            image = a + 6;
        } else if (strncmp(a, "access=", 7) == 0) {
            char *end;
            Range r;
            r.start = strtoull(a + 7, &end, 16);
            r.end = *end == '-' ? strtoull(end + 1, &end, 16) : 0;
            if (r.end <= r.start || *end) {
                qemu_plugin_outs("device bus: access=START-END (hex, end after start)\n");
                return -1;
            }
            s_access.push_back(r);
        } else if (strcmp(a, "launch=firmware") == 0 || strcmp(a, "launch=keep") == 0) {
            launchState = strcmp(a, "launch=firmware") == 0;
        } else if (strncmp(a, "core=", 5) == 0) {
            FILE *f = fopen(a + 5, "r");
            char line[4096];
            while (f && fgets(line, sizeof line, f)) {
                line[strcspn(line, "\n")] = 0;
                s_coreCommand.push_back(line);
            }
            if (!f || s_coreCommand.empty()) {
                qemu_plugin_outs("device bus: cannot read the second core's command\n");
                return -1;
            }
            fclose(f);
        } else if (strncmp(a, "log=", 4) == 0) {
            s_log = fopen(a + 4, "w");
            if (!s_log) {
                qemu_plugin_outs("device bus: cannot write the log file\n");
                return -1;
            }
            setvbuf(s_log, nullptr, _IOLBF, 0);
        } else {
            qemu_plugin_outs("device bus: unknown argument (image=, access=, launch=firmware|keep, core=, log=)\n");
            return -1;
        }
    }
    if (!image || s_access.empty()) {
        qemu_plugin_outs("device bus: needs image=FILE and access=START-END\n");
        return -1;
    }
    char why[256];
    if (!DeviceImageOpen(&s_image, image, why, sizeof why)) {
        qemu_plugin_outs(why);
        return -1;
    }
    GP2XSim_Reset();
    GP2XSim_Attach(s_image.regs, s_image.blit, s_image.video, s_image.upper, launchState ? 1 : 0);
    s_launchRegs.assign(s_image.regs, s_image.regs + GP2X_REG_SIZE / 2);
    if (!s_coreCommand.empty()) {
        const GP2XSimCore core = {CoreControl, CoreFrameEnd, nullptr};
        GP2XSim_SetCore(&core);
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, Translate);
    qemu_plugin_register_vcpu_syscall_cb(id, Syscall);
    qemu_plugin_register_vcpu_syscall_ret_cb(id, SyscallReturn);
    qemu_plugin_register_atexit_cb(id, AtExit, nullptr);
    return 0;
}
