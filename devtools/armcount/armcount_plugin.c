/*
 * Instruction and cycle counter for qemu's TCG plugin interface (qemu 7.2,
 * API version 1): counts the guest instructions a handheld program executes
 * and the cycles the handheld's cores would spend on them (the cost model in
 * armcount_model.h, for every memory-cost setting at once), frame by frame,
 * split by what they belong to.
 *
 * Arguments (qemu-arm -plugin armcount_plugin.so,ranges=FILE,marker=ADDR,out=FILE):
 *   ranges  text file, one range a line: "start end class" (hex addresses,
 *           end exclusive); classes:
 *             x  left out with everything it calls, up to its return
 *                (the simulator's code, busy waits)
 *             m  music (counted apart, with the library routines it calls,
 *                such as the compiler's division helpers, up to their return)
 *             c  the second core's program (counted on whichever thread)
 *           anything not listed counts as the main core's work.
 *   marker  address of the function whose entry on the first thread ends a
 *           frame (the wait for the vertical blank)
 *   begin   optional address of a function whose first entry on the first
 *           thread ends the start-up (else the first marker does)
 *   upper   optional size of the shared mapping that holds the second core's
 *           memory (default 0x600000): its uncached words lie in it
 *   profile optional file that receives "address instructions cycles" per
 *           translated block: the main core's counted work that started there
 *           (cycles at the high-nb cost), in the frames after the first
 *           (profilestartup=1: in the start-up)
 *   out     file that receives one line per frame:
 *             "startup ..." for the stretch before the first marker (or begin),
 *             "frame ..." for every frame after it, each followed by
 *             main music core2 (instructions), then for each cost setting
 *             (low, high, high-nb) cycles music-cycles miss interlock uncached
 *             core2-cycles, then uncached-reads uncached-writes data-misses
 *             core2-data-misses (counts of the main core, the second core).
 *
 * Memory the program maps shared (the /dev/mem mappings of video memory,
 * registers and the second core's memory; the simulator's stand-ins for
 * them) is uncached for the main core: the plugin follows the program's
 * mmap2 calls to find it.
 *
 * qemu ships no plugin header in Debian; the declarations used are written
 * out in ../qemu_plugin_api.h from the 7.2 interface.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ARMCOUNT_EXPORT __attribute__((visibility("default")))

#include "../qemu_plugin_api.h"

ARMCOUNT_EXPORT int qemu_plugin_version = 1;

#include "armcount_model.h"
#include "armcount_ranges.h"

enum { MAX_VCPUS = 64, MAX_SHARED = 16 };
enum { CH_NONE = 0, CH_MAIN, CH_MUSIC, CH_CORE2 }; /* what an executed block is charged to */

/* What a translated block is, worked out once at translation. */
typedef struct BlockInfo {
    uint64_t start, end; /* first instruction, address after the last */
    uint32_t insns;
    uint8_t cls;         /* AC_MAIN, AC_MUSIC, AC_CORE2, AC_EXCLUDED */
    uint8_t entry;       /* starts a left-out function */
    uint8_t marker;      /* starts the frame marker function */
    uint8_t begin;       /* starts the function that ends the start-up */
    uint8_t calls;       /* ends in a call (BL, BLX): the next return lands at end */
    AmBlockCost cost;    /* static cycles */
    uint64_t counted;    /* instructions counted for the main core (profile) */
    uint64_t cycles;     /* main-core cycles at the high-nb cost (profile) */
    struct BlockInfo *nextBlock; /* list of all blocks, for the profile */
} BlockInfo;

/* A memory instruction's callback data. */
typedef struct {
    const BlockInfo *block;
    uint8_t multiple; /* LDM/STM */
} InsnInfo;

typedef struct {
    int excluded;
    uint64_t resume;       /* return address that ends the left-out stretch; 0: the next counted block */
    uint64_t lastEnd;      /* end of the previous block on this thread */
    int lastCalls;
    int lastMusic;         /* the previous block was the music's */
    uint64_t musicResume;  /* return address into the music while a routine it called runs; 0: none */
    int charge;            /* what the current block is charged to (CH_*) */
    const BlockInfo *last; /* the previous charged block, while its exit is not known */
    int lastCharge;
    int64_t mmapLength;    /* a pending mmap2: its length and flags */
    uint64_t mmapFlags;
} Vcpu;

typedef struct {
    uint64_t start, end;
} Range;

static ArmcountRanges s_ranges;
static uint64_t s_marker, s_begin, s_upperSize = 0x600000;
static int s_started; /* the start-up is over */
static FILE *s_out;
static Vcpu s_vcpu[MAX_VCPUS];
static uint64_t s_main, s_music, s_frames;
static uint64_t s_core2; /* updated from other threads */
static uint64_t s_core2Seen;
static FILE *s_profile;
static int s_profileStartup;
static BlockInfo *s_blocks;
static int s_blocksLock;
/* The two cores' cost models; the second core's runs on one thread at a time. */
static AmCore s_920, s_940;
static uint64_t s_frameStart[AM_COSTS], s_core2Start[AM_COSTS], s_musicCycles[AM_COSTS], s_musicFrom[AM_COSTS];
static uint64_t s_missStart[AM_COSTS], s_lockStart[AM_COSTS], s_uncStart[AM_COSTS];
static uint64_t s_countsStart[4];
static BlockInfo *s_profBlock; /* the main core's block whose cycles run, for the profile */
static uint64_t s_profFrom;
/* Shared mappings (uncached for the main core) and the second core's uncached words. */
static Range s_shared[MAX_SHARED];
static int s_nShared;
static uint64_t s_core2UncachedStart, s_core2UncachedEnd;

static int Profiling(void) { return s_profile && (s_profileStartup ? !s_started : s_frames >= 2); }

static void EndFrame(void)
{
    const uint64_t core2 = __atomic_load_n(&s_core2, __ATOMIC_RELAXED);
    fprintf(s_out, "%s %llu %llu %llu", s_started ? "frame" : "startup", (unsigned long long)s_main,
            (unsigned long long)s_music, (unsigned long long)(core2 - s_core2Seen));
    for (unsigned c = 0; c < AM_COSTS; c++) {
        const AmCost *m = &s_920.cost[c];
        const uint64_t core2Cycles = __atomic_load_n(&s_940.cost[c].cycles, __ATOMIC_RELAXED);
        fprintf(s_out, " %llu %llu %llu %llu %llu %llu", (unsigned long long)(m->cycles - s_frameStart[c]),
                (unsigned long long)s_musicCycles[c], (unsigned long long)(m->miss - s_missStart[c]),
                (unsigned long long)(m->interlock - s_lockStart[c]), (unsigned long long)(m->uncached - s_uncStart[c]),
                (unsigned long long)(core2Cycles - s_core2Start[c]));
        s_frameStart[c] = m->cycles;
        s_missStart[c] = m->miss;
        s_lockStart[c] = m->interlock;
        s_uncStart[c] = m->uncached;
        s_core2Start[c] = core2Cycles;
        s_musicCycles[c] = 0;
    }
    const uint64_t counts[4] = {s_920.uncachedReads, s_920.uncachedWrites, s_920.dataMisses,
                                __atomic_load_n(&s_940.dataMisses, __ATOMIC_RELAXED)};
    for (int i = 0; i < 4; i++) {
        fprintf(s_out, " %llu", (unsigned long long)(counts[i] - s_countsStart[i]));
        s_countsStart[i] = counts[i];
    }
    fputc('\n', s_out);
    s_started = 1;
    s_core2Seen = core2;
    s_main = s_music = 0;
    s_frames++;
}

/* Settles the previous block of a thread now that its exit is known: a
   redirect costs the refill, a fall-through into a reader of the word it
   loaded last costs the interlock. */
static void SettleLast(Vcpu *v, const BlockInfo *b)
{
    const BlockInfo *p = v->last;
    if (!p)
        return;
    AmCore *k = v->lastCharge == CH_CORE2 ? &s_940 : &s_920;
    if (b->start != p->end) {
        if (p->cost.takenExtra)
            AmCore_Extra(k, p->cost.takenExtra, 0);
    } else if (p->cost.tailLoads & b->cost.headReads) {
        AmCore_Extra(k, p->cost.tailPenalty, 1);
    }
    v->last = 0;
}

static void BlockExec(unsigned int vcpu, void *userdata)
{
    BlockInfo *b = (BlockInfo *)userdata;
    Vcpu *v = &s_vcpu[vcpu < MAX_VCPUS ? vcpu : MAX_VCPUS - 1];
    SettleLast(v, b);
    if (vcpu == 0) {
        /* The music's and the profiled block's cycles run up to here. */
        if (v->charge == CH_MUSIC)
            for (unsigned c = 0; c < AM_COSTS; c++)
                s_musicCycles[c] += s_920.cost[c].cycles - s_musicFrom[c];
        if (s_profBlock) {
            s_profBlock->cycles += s_920.cost[AM_HIGH_NB].cycles - s_profFrom;
            s_profBlock = 0;
        }
    }
    /* With a begin function, frame markers before it (a title card's wait)
       belong to the start-up. */
    if (vcpu == 0 && ((b->marker && (s_started || !s_begin)) || (b->begin && !s_started)))
        EndFrame();
    if (v->excluded) {
        if (v->resume ? b->start == v->resume : b->cls != AC_EXCLUDED)
            v->excluded = 0;
    } else if (b->entry) {
        v->excluded = 1;
        /* Called: counting resumes at the return address. Jumped to (a tail
           call): at the next block outside the left-out code. */
        v->resume = v->lastCalls ? v->lastEnd : 0;
    }
    /* A routine the music calls outside its own code (division helpers,
       memory copies) is the music's work up to its return. */
    if (v->musicResume) {
        if (b->start == v->musicResume)
            v->musicResume = 0;
    } else if (v->lastMusic && v->lastCalls && b->cls == AC_MAIN) {
        v->musicResume = v->lastEnd;
    }
    const int cls = v->musicResume && b->cls == AC_MAIN ? AC_MUSIC : b->cls;
    v->charge = CH_NONE;
    if (cls == AC_CORE2) {
        v->charge = CH_CORE2;
        __atomic_fetch_add(&s_core2, b->insns, __ATOMIC_RELAXED);
        AmCore_Block(&s_940, &b->cost, (uint32_t)b->start, (uint32_t)b->end);
    } else if (!v->excluded && vcpu == 0) {
        if (cls == AC_MUSIC) {
            v->charge = CH_MUSIC;
            s_music += b->insns;
            for (unsigned c = 0; c < AM_COSTS; c++)
                s_musicFrom[c] = s_920.cost[c].cycles;
        } else if (cls == AC_MAIN) {
            v->charge = CH_MAIN;
            s_main += b->insns;
            if (Profiling()) {
                b->counted += b->insns;
                s_profBlock = b;
                s_profFrom = s_920.cost[AM_HIGH_NB].cycles;
            }
        }
        if (v->charge != CH_NONE)
            AmCore_Block(&s_920, &b->cost, (uint32_t)b->start, (uint32_t)b->end);
    }
    if (v->charge != CH_NONE) {
        v->last = b;
        v->lastCharge = v->charge;
    }
    v->lastEnd = b->end;
    v->lastCalls = b->calls;
    v->lastMusic = b->cls == AC_MUSIC;
}

static int Shared(uint64_t a)
{
    for (int i = 0; i < s_nShared; i++)
        if (a >= s_shared[i].start && a < s_shared[i].end)
            return 1;
    return 0;
}

static void MemAccess(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void *userdata)
{
    const InsnInfo *insn = (const InsnInfo *)userdata;
    const Vcpu *v = &s_vcpu[vcpu < MAX_VCPUS ? vcpu : MAX_VCPUS - 1];
    if (v->charge == CH_CORE2) {
        const int uncached = vaddr >= s_core2UncachedStart && vaddr < s_core2UncachedEnd;
        AmCore_Access(&s_940, (uint32_t)vaddr, qemu_plugin_mem_is_store(info), uncached, insn, insn->multiple);
    } else if (v->charge != CH_NONE) {
        AmCore_Access(&s_920, (uint32_t)vaddr, qemu_plugin_mem_is_store(info), Shared(vaddr), insn,
                      insn->multiple);
    }
}

/* mmap2 (192) with MAP_SHARED: memory of the devices (or the simulator's
   stand-in for it). munmap (91) of a whole such mapping forgets it. */
static void Syscall(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, uint64_t a1, uint64_t a2, uint64_t a3,
                    uint64_t a4, uint64_t a5, uint64_t a6, uint64_t a7, uint64_t a8)
{
    (void)id, (void)a3, (void)a5, (void)a6, (void)a7, (void)a8;
    Vcpu *v = &s_vcpu[vcpu < MAX_VCPUS ? vcpu : MAX_VCPUS - 1];
    if (num == 192) {
        v->mmapLength = (int64_t)(uint32_t)a2;
        v->mmapFlags = a4;
    } else if (num == 91) {
        for (int i = 0; i < s_nShared; i++)
            if (s_shared[i].start == (uint32_t)a1 && s_shared[i].end == (uint32_t)a1 + (uint64_t)(uint32_t)a2) {
                s_shared[i] = s_shared[--s_nShared];
                break;
            }
    }
}

static void SyscallReturn(qemu_plugin_id_t id, unsigned int vcpu, int64_t num, int64_t ret)
{
    (void)id;
    Vcpu *v = &s_vcpu[vcpu < MAX_VCPUS ? vcpu : MAX_VCPUS - 1];
    if (num != 192)
        return;
    const uint32_t address = (uint32_t)ret;
    if ((v->mmapFlags & 1) && address < 0xFFFFF000u && s_nShared < MAX_SHARED) {
        s_shared[s_nShared].start = address;
        s_shared[s_nShared].end = address + (uint64_t)v->mmapLength;
        s_nShared++;
        if ((uint64_t)v->mmapLength == s_upperSize) {
            s_core2UncachedStart = address + AM_940_UNCACHED_OFFSET;
            s_core2UncachedEnd = s_core2UncachedStart + AM_940_UNCACHED_SIZE;
        }
    }
}

static void BlockTranslated(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    if (n == 0)
        return;
    BlockInfo *b = (BlockInfo *)calloc(1, sizeof *b);
    uint32_t *words = (uint32_t *)calloc(n, sizeof *words);
    unsigned *sizes = (unsigned *)calloc(n, sizeof *sizes);
    if (!b || !words || !sizes) {
        free(b);
        free(words);
        free(sizes);
        return;
    }
    const struct qemu_plugin_insn *first = qemu_plugin_tb_get_insn(tb, 0);
    const struct qemu_plugin_insn *last = qemu_plugin_tb_get_insn(tb, n - 1);
    b->start = qemu_plugin_insn_vaddr(first);
    b->end = qemu_plugin_insn_vaddr(last) + qemu_plugin_insn_size(last);
    b->insns = (uint32_t)n;
    const ArmcountRange *r = Armcount_Find(&s_ranges, b->start);
    b->cls = r ? r->cls : AC_MAIN;
    b->entry = r && r->cls == AC_EXCLUDED && r->start == b->start;
    b->marker = b->start == s_marker;
    b->begin = b->start == s_begin;
    /* Inside left-out code only its entries matter (the simulator's own
       work is most of what runs): its other blocks need no callback. */
    if (b->cls == AC_EXCLUDED && !b->entry && !b->marker && !b->begin) {
        free(b);
        free(words);
        free(sizes);
        return;
    }
    for (size_t i = 0; i < n; i++) {
        const struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        sizes[i] = (unsigned)qemu_plugin_insn_size(insn);
        if (sizes[i] == 4)
            memcpy(&words[i], qemu_plugin_insn_data(insn), 4);
        else if (sizes[i] == 2)
            memcpy(&words[i], qemu_plugin_insn_data(insn), 2);
    }
    b->calls = Armcount_IsCall(words[n - 1], n >= 2 && sizes[n - 2] == 4 ? words[n - 2] : 0, sizes[n - 1]);
    AmBlock_Analyse(words, sizes, (unsigned)n, &b->cost);
    /* Data accesses of the code that may be counted go through the caches. */
    if (b->cls != AC_EXCLUDED)
        for (size_t i = 0; i < n; i++) {
            const AmInsn d = Am_Decode(words[i], sizes[i]);
            if (d.kind != AM_K_LOAD && d.kind != AM_K_STORE && d.kind != AM_K_LDM && d.kind != AM_K_STM &&
                d.kind != AM_K_SWP)
                continue;
            InsnInfo *info = (InsnInfo *)calloc(1, sizeof *info);
            if (!info)
                break;
            info->block = b;
            info->multiple = d.kind == AM_K_LDM || d.kind == AM_K_STM;
            qemu_plugin_register_vcpu_mem_cb(qemu_plugin_tb_get_insn(tb, i), MemAccess, QEMU_PLUGIN_CB_NO_REGS,
                                             QEMU_PLUGIN_MEM_RW, info);
        }
    free(words);
    free(sizes);
    while (__atomic_exchange_n(&s_blocksLock, 1, __ATOMIC_ACQUIRE)) {
    }
    b->nextBlock = s_blocks;
    s_blocks = b;
    __atomic_store_n(&s_blocksLock, 0, __ATOMIC_RELEASE);
    qemu_plugin_register_vcpu_tb_exec_cb(tb, BlockExec, QEMU_PLUGIN_CB_NO_REGS, b);
}

static void AtExit(qemu_plugin_id_t id, void *userdata)
{
    (void)id;
    (void)userdata;
    if (s_out) {
        fclose(s_out);
        s_out = 0;
    }
    if (s_profile) {
        for (const BlockInfo *b = s_blocks; b; b = b->nextBlock)
            if (b->counted)
                fprintf(s_profile, "%llx %llu %llu\n", (unsigned long long)b->start, (unsigned long long)b->counted,
                        (unsigned long long)b->cycles);
        fclose(s_profile);
        s_profile = 0;
    }
}

ARMCOUNT_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv)
{
    (void)info;
    const char *ranges = 0, *out = 0;
    for (int i = 0; i < argc; i++) {
        if (strncmp(argv[i], "ranges=", 7) == 0)
            ranges = argv[i] + 7;
        else if (strncmp(argv[i], "marker=", 7) == 0)
            s_marker = strtoull(argv[i] + 7, 0, 0);
        else if (strncmp(argv[i], "begin=", 6) == 0)
            s_begin = strtoull(argv[i] + 6, 0, 0);
        else if (strncmp(argv[i], "upper=", 6) == 0)
            s_upperSize = strtoull(argv[i] + 6, 0, 0);
        else if (strncmp(argv[i], "out=", 4) == 0)
            out = argv[i] + 4;
        else if (strcmp(argv[i], "profilestartup=1") == 0)
            s_profileStartup = 1;
        else if (strncmp(argv[i], "profile=", 8) == 0) {
            s_profile = fopen(argv[i] + 8, "w");
            if (!s_profile) {
                qemu_plugin_outs("armcount: cannot write the profile file\n");
                return -1;
            }
        }
        else {
            qemu_plugin_outs("armcount: unknown argument (ranges=, marker=, begin=, upper=, out=, profile=, "
                             "profilestartup=1)\n");
            return -1;
        }
    }
    if (!ranges || !out || !s_marker) {
        qemu_plugin_outs("armcount: needs ranges=FILE, marker=ADDRESS and out=FILE\n");
        return -1;
    }
    char message[256];
    if (Armcount_Load(&s_ranges, ranges, message, sizeof message) != 0) {
        qemu_plugin_outs(message);
        return -1;
    }
    s_out = fopen(out, "w");
    if (!s_out) {
        qemu_plugin_outs("armcount: cannot write the output file\n");
        return -1;
    }
    AmCore_Init(&s_920, 0);
    AmCore_Init(&s_940, 1);
    qemu_plugin_register_vcpu_tb_trans_cb(id, BlockTranslated);
    qemu_plugin_register_vcpu_syscall_cb(id, Syscall);
    qemu_plugin_register_vcpu_syscall_ret_cb(id, SyscallReturn);
    qemu_plugin_register_atexit_cb(id, AtExit, 0);
    return 0;
}
