/*
 * Instruction counter for qemu's TCG plugin interface (qemu 7.2, API
 * version 1): counts the guest instructions a handheld program executes,
 * frame by frame, split by what they belong to.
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
 *   profile optional file that receives "address count" per translated
 *           block: the main core's counted instructions that started there,
 *           in the frames after the first (profilestartup=1: in the start-up)
 *   out     file that receives one line per frame:
 *             "startup main music core2" for the stretch before the first marker
 *             (or begin),
 *             "frame main music core2" for every frame after it.
 *
 * qemu ships no plugin header in Debian; the few declarations used are
 * written out below from the 7.2 interface.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ARMCOUNT_EXPORT __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
typedef struct qemu_info_t qemu_info_t;

enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS = 0 };

typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);

extern void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
extern void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
                                                 enum qemu_plugin_cb_flags flags, void *userdata);
extern size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
extern struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
extern uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn *insn);
extern size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *insn);
extern const void *qemu_plugin_insn_data(const struct qemu_plugin_insn *insn);
extern void qemu_plugin_outs(const char *string);
extern void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);

ARMCOUNT_EXPORT int qemu_plugin_version = 1;

#include "armcount_ranges.h"

enum { MAX_VCPUS = 64 };

/* What a translated block is, worked out once at translation. */
typedef struct {
    uint64_t start, end; /* first instruction, address after the last */
    uint32_t insns;
    uint8_t cls;         /* AC_MAIN, AC_MUSIC, AC_CORE2, AC_EXCLUDED */
    uint8_t entry;       /* starts a left-out function */
    uint8_t marker;      /* starts the frame marker function */
    uint8_t begin;       /* starts the function that ends the start-up */
    uint8_t calls;       /* ends in a call (BL, BLX): the next return lands at end */
    uint64_t counted;    /* instructions counted for the main core (profile) */
    void *nextBlock;     /* list of all blocks, for the profile */
} BlockInfo;

typedef struct {
    int excluded;
    uint64_t resume;       /* return address that ends the left-out stretch; 0: the next counted block */
    uint64_t lastEnd;      /* end of the previous block on this thread */
    int lastCalls;
    int lastMusic;         /* the previous block was the music's */
    uint64_t musicResume;  /* return address into the music while a routine it called runs; 0: none */
} Vcpu;

static ArmcountRanges s_ranges;
static uint64_t s_marker, s_begin;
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

static void EndFrame(void)
{
    const uint64_t core2 = __atomic_load_n(&s_core2, __ATOMIC_RELAXED);
    fprintf(s_out, "%s %llu %llu %llu\n", s_started ? "frame" : "startup", (unsigned long long)s_main,
            (unsigned long long)s_music, (unsigned long long)(core2 - s_core2Seen));
    s_started = 1;
    s_core2Seen = core2;
    s_main = s_music = 0;
    s_frames++;
}

static void BlockExec(unsigned int vcpu, void *userdata)
{
    const BlockInfo *b = (const BlockInfo *)userdata;
    Vcpu *v = &s_vcpu[vcpu < MAX_VCPUS ? vcpu : MAX_VCPUS - 1];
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
    if (cls == AC_CORE2)
        __atomic_fetch_add(&s_core2, b->insns, __ATOMIC_RELAXED);
    else if (!v->excluded && vcpu == 0) {
        if (cls == AC_MUSIC)
            s_music += b->insns;
        else if (cls == AC_MAIN) {
            s_main += b->insns;
            /* the start-up, or the frames after the stretch's first one */
            if (s_profileStartup ? !s_started : s_frames >= 2)
                ((BlockInfo *)b)->counted += b->insns;
        }
    }
    v->lastEnd = b->end;
    v->lastCalls = b->calls;
    v->lastMusic = b->cls == AC_MUSIC;
}

static void BlockTranslated(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    if (n == 0)
        return;
    BlockInfo *b = (BlockInfo *)calloc(1, sizeof *b);
    if (!b)
        return;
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
    uint32_t word = 0, previous = 0;
    if (qemu_plugin_insn_size(last) == 4)
        memcpy(&word, qemu_plugin_insn_data(last), 4);
    if (n >= 2) {
        const struct qemu_plugin_insn *before = qemu_plugin_tb_get_insn(tb, n - 2);
        if (qemu_plugin_insn_size(before) == 4)
            memcpy(&previous, qemu_plugin_insn_data(before), 4);
    }
    b->calls = Armcount_IsCall(word, previous, qemu_plugin_insn_size(last));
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
        for (const BlockInfo *b = s_blocks; b; b = (const BlockInfo *)b->nextBlock)
            if (b->counted)
                fprintf(s_profile, "%llx %llu\n", (unsigned long long)b->start, (unsigned long long)b->counted);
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
            qemu_plugin_outs("armcount: unknown argument (ranges=, marker=, begin=, out=, profile=, profilestartup=1)\n");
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
    qemu_plugin_register_vcpu_tb_trans_cb(id, BlockTranslated);
    qemu_plugin_register_atexit_cb(id, AtExit, 0);
    return 0;
}
