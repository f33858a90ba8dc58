/* Cycle cost model of the handheld's two cores for the instruction counter:
 * the ARM9TDMI core's issue cycles and interlocks, the caches of the ARM920T
 * (main core) and the ARM940T (second core), the write buffer, and the
 * uncached memory the program maps from /dev/mem. Plain C, shared by the
 * qemu plugin and its test.
 *
 * How it is used: a translated block is decoded once (AmBlock_Analyse) into
 * its static cycles (issue cycles, interlocks inside the block); at run time
 * each executed block adds those and looks its cache lines up in the
 * instruction cache (AmCore_Block), a block whose exit redirects adds the
 * branch's refill (AmCore_Taken), and each data access goes through the data
 * cache, the write buffer or the bus (AmCore_Access). One pass keeps a cycle
 * count for every memory-cost setting at once: the caches' contents do not
 * depend on the costs, only the stalls do.
 */
#ifndef ARMCOUNT_MODEL_H
#define ARMCOUNT_MODEL_H

#include <stdint.h>
#include <string.h>

/* ======================================================================
 * The model's parameters, all in one place, with where each figure comes from.
 *   [TDMI] ARM9TDMI Technical Reference Manual (ARM DDI 0180A), chapter 7
 *          "Instruction Cycle Timings".
 *   [920T] ARM920T Technical Reference Manual (ARM DDI 0151C), chapters 4
 *          (caches, write buffer) and 2 (CP15 control: round-robin).
 *   [940T] ARM940T Technical Reference Manual (ARM DDI 0144B): caches and
 *          protection unit.
 *   [LINUX] Linux 2.4 on ARM: user pages are mapped cacheable and bufferable
 *          (write-back on the ARM920T); /dev/mem mappings get
 *          pgprot_noncached: neither cacheable nor bufferable.
 *   [BUS]  the handheld's SDRAM behind the MMSP2's memory controller at a
 *          200 MHz core clock: measured ranges of the bus latencies (video
 *          memory and the registers are ordinary bus accesses); `low` takes
 *          the fast end, `high` the slow end.
 * ====================================================================== */

/* Core timings [TDMI] (cycles). */
#define AM_ALU 1              /* data processing, MOV, compare */
#define AM_SHIFT_BY_REG 1     /* + a shift by a register */
#define AM_PC_WRITE 2         /* + a data-processing write to pc (refill) */
#define AM_BRANCH_TAKEN 2     /* B, BL, BX: 1 + 2 when taken = 3 */
#define AM_LOAD 1             /* LDR, LDRB, LDRH, STR...: one cycle issue */
#define AM_LOAD_PC 4          /* + loading pc (LDR pc: 5, LDM with pc: n + 1 + 4) */
#define AM_LOAD_USE 1         /* interlock when the next instruction uses a loaded word */
#define AM_LOAD_USE_SUB 2     /* LDRB/LDRH/LDRSB/LDRSH: next instruction uses it */
#define AM_LOAD_USE_SUB2 1    /* LDRB/...: the instruction after the next uses it */
#define AM_MULTIPLE 1         /* LDM/STM: n registers + 1 */
#define AM_SWP 2              /* SWP, SWPB */
#define AM_MUL 1              /* MUL/MLA: 1 + m, m = 1..4 by the multiplier's significant bytes */
#define AM_MUL_LONG 2         /* UMULL/SMULL/UMLAL/SMLAL: 2 + m */
#define AM_MSR_CONTROL 2      /* + MSR writing the control field */
#define AM_SWI 3              /* SWI (the system call's own time is not counted) */

/* Caches [920T]: 16 KB each, 64-way, 32-byte lines: 8 sets (segments);
   round-robin replacement; the data cache allocates on read misses only;
   user memory is write-back [LINUX]. The write buffer holds 16 words. */
#define AM_920_SETS 8
#define AM_920_WAYS 64
#define AM_920_LINE_SHIFT 5
#define AM_920_WRITE_BUFFER 16
/* The second core [940T]: 4 KB caches, 64-way, 16-byte lines: 4 sets;
   round-robin; write buffer of 8 words. Its protection unit makes the first
   8 KB of the coprocessor memory (queue, done flag, parameter words)
   uncached and unbuffered; the rest of its memory is cached and buffered. */
#define AM_940_SETS 4
#define AM_940_WAYS 64
#define AM_940_LINE_SHIFT 4
#define AM_940_WRITE_BUFFER 8
#define AM_940_UNCACHED_OFFSET 0x100000u /* in the upper memory */
#define AM_940_UNCACHED_SIZE 0x2000u

enum { AM_LOW = 0, AM_HIGH = 1, AM_HIGH_NB = 2, AM_COSTS = 3 };

typedef struct {
    const char *name;
    unsigned lineFill;      /* [BUS] ARM920T 8-word line fill */
    unsigned lineFill940;   /* [BUS] ARM940T 4-word line fill: an uncached read + 1 a further word */
    unsigned uncachedRead;  /* [BUS] one uncached word read */
    unsigned busWrite;      /* [BUS] one word written on the bus (write buffer drain, unbuffered store) */
    unsigned burstWord;     /* [BUS] each further word of an LDM/STM burst to uncached memory */
    int deviceBuffered;     /* the main core's stores to the /dev/mem mapping go through the
                               write buffer (0: [LINUX] pgprot_noncached, every store waits
                               for the bus); the second core's uncached region is never
                               buffered [940T] */
    unsigned mulBytes;      /* significant bytes assumed for a multiplier operand of unknown
                               value (qemu 7.2's plugins see no registers): low the typical
                               16-bit fixed-point factor, high the worst case */
} AmCostParams;

static const AmCostParams AM_COST_PARAMS[AM_COSTS] = {
    {"low", 20, 18, 15, 8, 1, 1, 2},
    {"high", 30, 28, 25, 14, 2, 1, 4},
    {"high-nb", 30, 28, 25, 14, 2, 0, 4},
};

/* ---- Decoding -------------------------------------------------------- */

enum { AM_K_ALU, AM_K_LOAD, AM_K_STORE, AM_K_LDM, AM_K_STM, AM_K_SWP, AM_K_BRANCH, AM_K_MUL, AM_K_OTHER };

typedef struct {
    uint8_t kind;
    uint8_t cycles;     /* when executed, not counting a taken branch's refill nor the multiplier */
    uint8_t takenExtra; /* + when it redirects the program (branch, write or load to pc) */
    uint8_t usePenalty; /* interlock when the next instruction reads `loads` */
    uint8_t usePenalty2;/* interlock when the instruction after the next reads `loads` */
    uint8_t mulRs;      /* 1 + the multiplier operand's register, 0: no multiply */
    uint8_t mulBase;    /* AM_MUL or AM_MUL_LONG */
    uint8_t mulSigned;  /* early termination on all ones too */
    uint16_t reads, writes, loads;
    int movImm;         /* MOV/MVN with an immediate: sets `writes` to `imm` */
    uint32_t imm;
} AmInsn;

static inline unsigned Am_PopCount16(unsigned v)
{
    unsigned n = 0;
    for (; v; v &= v - 1)
        n++;
    return n;
}

#define AM_R(n) ((uint16_t)(1u << ((n) & 15)))

/* One ARM instruction (ARMv4T; Thumb instructions count as one cycle). */
static inline AmInsn Am_Decode(uint32_t w, unsigned size)
{
    AmInsn d;
    memset(&d, 0, sizeof d);
    d.kind = AM_K_OTHER;
    d.cycles = AM_ALU;
    if (size != 4)
        return d;
    const unsigned rn = (w >> 16) & 15, rd = (w >> 12) & 15, rs = (w >> 8) & 15, rm = w & 15;
    const unsigned op = (w >> 25) & 7;
    if ((w >> 28) == 0xF) { /* no unconditional space on ARMv4T: treat as a branch */
        d.kind = AM_K_BRANCH;
        d.takenExtra = AM_BRANCH_TAKEN;
        return d;
    }
    if (op == 0) {
        if ((w & 0x0FC000F0u) == 0x00000090u) { /* MUL, MLA */
            d.kind = AM_K_MUL;
            d.cycles = 0;
            d.mulRs = (uint8_t)(rs + 1);
            d.mulBase = AM_MUL;
            d.mulSigned = 1;
            d.reads = AM_R(rm) | AM_R(rs) | ((w & (1u << 21)) ? AM_R(rd) : 0);
            d.writes = AM_R(rn);
            return d;
        }
        if ((w & 0x0F8000F0u) == 0x00800090u) { /* UMULL, UMLAL, SMULL, SMLAL */
            d.kind = AM_K_MUL;
            d.cycles = 0;
            d.mulRs = (uint8_t)(rs + 1);
            d.mulBase = AM_MUL_LONG;
            d.mulSigned = (w >> 22) & 1;
            d.reads = AM_R(rm) | AM_R(rs) | ((w & (1u << 21)) ? AM_R(rd) | AM_R(rn) : 0);
            d.writes = AM_R(rd) | AM_R(rn);
            return d;
        }
        if ((w & 0x0FB00FF0u) == 0x01000090u) { /* SWP, SWPB */
            d.kind = AM_K_SWP;
            d.cycles = AM_SWP;
            d.reads = AM_R(rn) | AM_R(rm);
            d.writes = d.loads = AM_R(rd);
            d.usePenalty = (w & (1u << 22)) ? AM_LOAD_USE_SUB : AM_LOAD_USE;
            d.usePenalty2 = (w & (1u << 22)) ? AM_LOAD_USE_SUB2 : 0;
            return d;
        }
        if ((w & 0x0FFFFFF0u) == 0x012FFF10u) { /* BX */
            d.kind = AM_K_BRANCH;
            d.takenExtra = AM_BRANCH_TAKEN;
            d.reads = AM_R(rm);
            return d;
        }
        if ((w & 0x0E000090u) == 0x00000090u && (w & 0x60u) != 0) { /* LDRH, STRH, LDRSB, LDRSH */
            const int load = (w >> 20) & 1;
            d.kind = load ? AM_K_LOAD : AM_K_STORE;
            d.cycles = AM_LOAD;
            d.reads = AM_R(rn) | ((w & (1u << 22)) ? 0 : AM_R(rm)) | (load ? 0 : AM_R(rd));
            if (!((w >> 24) & 1) || ((w >> 21) & 1))
                d.writes |= AM_R(rn);
            if (load) {
                d.writes |= AM_R(rd);
                d.loads = AM_R(rd);
                d.usePenalty = AM_LOAD_USE_SUB;
                d.usePenalty2 = AM_LOAD_USE_SUB2;
                if (rd == 15)
                    d.takenExtra = AM_LOAD_PC;
            }
            return d;
        }
        if ((w & 0x0FBF0FFFu) == 0x010F0000u) { /* MRS */
            d.kind = AM_K_ALU;
            d.writes = AM_R(rd);
            return d;
        }
        if ((w & 0x0FB0FFF0u) == 0x0120F000u) { /* MSR, register */
            d.reads = AM_R(rm);
            d.cycles = (uint8_t)(AM_ALU + ((w & (1u << 16)) ? AM_MSR_CONTROL : 0));
            return d;
        }
    }
    if (op == 1 && (w & 0x0FB0F000u) == 0x0320F000u) { /* MSR, immediate */
        d.cycles = (uint8_t)(AM_ALU + ((w & (1u << 16)) ? AM_MSR_CONTROL : 0));
        return d;
    }
    if (op <= 1) { /* data processing */
        const unsigned opcode = (w >> 21) & 15;
        d.kind = AM_K_ALU;
        const int move = opcode == 13 || opcode == 15, test = opcode >= 8 && opcode <= 11;
        if (!move)
            d.reads |= AM_R(rn);
        if (op == 0) {
            d.reads |= AM_R(rm);
            if (w & 0x10u) {
                d.reads |= AM_R(rs);
                d.cycles += AM_SHIFT_BY_REG;
            }
        } else if (move) {
            const unsigned rot = ((w >> 8) & 15) * 2, imm8 = w & 0xFF;
            const uint32_t v = rot ? (imm8 >> rot) | (imm8 << (32 - rot)) : imm8;
            d.movImm = 1;
            d.imm = opcode == 15 ? ~v : v;
        }
        if (!test) {
            d.writes = AM_R(rd);
            if (rd == 15)
                d.takenExtra = AM_PC_WRITE;
        }
        return d;
    }
    if (op == 2 || op == 3) { /* LDR, STR, LDRB, STRB */
        if (op == 3 && (w & 0x10u))
            return d; /* undefined */
        const int load = (w >> 20) & 1, byte = (w >> 22) & 1;
        d.kind = load ? AM_K_LOAD : AM_K_STORE;
        d.cycles = AM_LOAD;
        d.reads = AM_R(rn) | (op == 3 ? AM_R(rm) : 0) | (load ? 0 : AM_R(rd));
        if (!((w >> 24) & 1) || ((w >> 21) & 1))
            d.writes |= AM_R(rn);
        if (load) {
            d.writes |= AM_R(rd);
            d.loads = AM_R(rd);
            d.usePenalty = byte ? AM_LOAD_USE_SUB : AM_LOAD_USE;
            d.usePenalty2 = byte ? AM_LOAD_USE_SUB2 : 0;
            if (rd == 15)
                d.takenExtra = AM_LOAD_PC;
        }
        return d;
    }
    if (op == 4) { /* LDM, STM */
        const int load = (w >> 20) & 1;
        const unsigned list = w & 0xFFFF, n = Am_PopCount16(list);
        d.kind = load ? AM_K_LDM : AM_K_STM;
        d.cycles = (uint8_t)((n ? n : 1) + AM_MULTIPLE);
        d.reads = AM_R(rn) | (load ? 0 : (uint16_t)list);
        if ((w >> 21) & 1)
            d.writes |= AM_R(rn);
        if (load) {
            d.writes |= (uint16_t)list;
            if (list) {
                unsigned last = 15;
                while (!(list & (1u << last)))
                    last--;
                d.loads = AM_R(last); /* the last word loaded interlocks */
                d.usePenalty = AM_LOAD_USE;
            }
            if (list & 0x8000u)
                d.takenExtra = AM_LOAD_PC;
        }
        return d;
    }
    if (op == 5) { /* B, BL */
        d.kind = AM_K_BRANCH;
        d.takenExtra = AM_BRANCH_TAKEN;
        if (w & (1u << 24))
            d.writes = AM_R(14);
        return d;
    }
    if (op == 7 && (w & (1u << 24))) { /* SWI */
        d.cycles = AM_SWI;
        return d;
    }
    return d; /* coprocessor instructions: none in the handheld's code */
}

/* Multiplier cycles m (1..4) for operand value v [TDMI]: early termination
   when the upper bits are all zeros (or all ones for a signed multiply). */
static inline unsigned Am_MulSteps(uint32_t v, int isSigned)
{
    unsigned m = 1;
    for (unsigned top = 8; top < 32; top += 8, m++) {
        const uint32_t rest = v >> top;
        if (rest == 0 || (isSigned && rest == (0xFFFFFFFFu >> top)))
            break;
    }
    return m;
}

/* Static costs of a block of instructions, worked out once. */
typedef struct {
    uint32_t cycles[AM_COSTS]; /* issue cycles including the interlocks inside the block */
    uint32_t interlock;        /* of which interlocks */
    uint8_t takenExtra;        /* the last instruction's refill when the block's exit redirects */
    uint8_t tailPenalty;       /* interlock when the next block falls through and reads tailLoads */
    uint16_t tailLoads, headReads;
} AmBlockCost;

static inline void AmBlock_Analyse(const uint32_t *words, const unsigned *sizes, unsigned n, AmBlockCost *out)
{
    memset(out, 0, sizeof *out);
    uint32_t known[16];
    uint16_t knownMask = 0;
    AmInsn prev, prev2;
    memset(&prev, 0, sizeof prev);
    memset(&prev2, 0, sizeof prev2);
    for (unsigned i = 0; i < n; i++) {
        const AmInsn d = Am_Decode(words[i], sizes[i]);
        unsigned lock = 0;
        if (i >= 1 && (prev.loads & d.reads))
            lock = prev.usePenalty;
        else if (i >= 2 && (prev2.loads & d.reads))
            lock = prev2.usePenalty2;
        out->interlock += lock;
        for (unsigned c = 0; c < AM_COSTS; c++) {
            unsigned mul = 0;
            if (d.mulRs) {
                const unsigned r = d.mulRs - 1u;
                const unsigned steps = (knownMask & AM_R(r)) ? Am_MulSteps(known[r], d.mulSigned)
                                                            : AM_COST_PARAMS[c].mulBytes;
                mul = d.mulBase + steps;
            }
            out->cycles[c] += d.cycles + mul + lock;
        }
        if (i == 0)
            out->headReads = d.reads;
        knownMask &= (uint16_t)~d.writes;
        if (d.movImm) {
            const unsigned r = (words[i] >> 12) & 15;
            known[r] = d.imm;
            knownMask |= AM_R(r);
        }
        prev2 = prev;
        prev = d;
    }
    if (n) {
        out->takenExtra = prev.takenExtra;
        out->tailLoads = prev.loads;
        out->tailPenalty = prev.usePenalty;
    }
}

/* ---- Caches ---------------------------------------------------------- */

typedef struct {
    uint32_t tag[AM_920_SETS][AM_920_WAYS]; /* line address + 1, 0: empty */
    uint8_t dirty[AM_920_SETS][AM_920_WAYS];
    uint8_t victim[AM_920_SETS];
    unsigned sets, ways, lineShift;
    uint32_t lastLine; /* line address + 1 of the last hit, and where it is */
    unsigned lastSet, lastWay;
    uint8_t hint[4096]; /* way + 1 where a line of these low address bits was put last (a shortcut) */
} AmCache;

enum { AM_HIT = 0, AM_MISS = 1, AM_MISS_DIRTY = 2, AM_WRITE_MISS = 3 };

static inline void AmCache_Init(AmCache *c, unsigned sets, unsigned ways, unsigned lineShift)
{
    memset(c, 0, sizeof *c);
    c->sets = sets;
    c->ways = ways;
    c->lineShift = lineShift;
}

/* Looks address a up; a read miss fills the set's round-robin victim (and
   says whether a dirty line is cast out), a write hit marks the line dirty,
   a write miss leaves the cache alone (read-allocate). */
static inline int AmCache_Access(AmCache *c, uint32_t a, int store)
{
    const uint32_t line = (a >> c->lineShift) + 1u;
    unsigned set, way;
    if (line == c->lastLine) {
        set = c->lastSet;
        way = c->lastWay;
    } else {
        set = (line - 1u) & (c->sets - 1);
        uint32_t *tags = c->tag[set];
        uint8_t *hint = &c->hint[(line - 1u) & 4095u];
        if (*hint && tags[*hint - 1] == line)
            way = *hint - 1u;
        else
            for (way = 0; way < c->ways && tags[way] != line; way++) {
            }
        if (way == c->ways) {
            if (store)
                return AM_WRITE_MISS;
            way = c->victim[set];
            c->victim[set] = (uint8_t)((way + 1) % c->ways);
            const int dirty = tags[way] && c->dirty[set][way];
            tags[way] = line;
            c->dirty[set][way] = 0;
            *hint = (uint8_t)(way + 1);
            c->lastLine = line;
            c->lastSet = set;
            c->lastWay = way;
            return dirty ? AM_MISS_DIRTY : AM_MISS;
        }
        *hint = (uint8_t)(way + 1);
        c->lastLine = line;
        c->lastSet = set;
        c->lastWay = way;
    }
    if (store)
        c->dirty[set][way] = 1;
    return AM_HIT;
}

/* ---- A core with its caches and one cost state per setting ----------- */

typedef struct {
    uint64_t cycles;    /* also the core's clock for the write buffer */
    uint64_t miss;      /* cycles waiting for line fills and cast-outs */
    uint64_t interlock;
    uint64_t uncached;  /* cycles waiting for uncached reads and writes (and a full write buffer) */
    uint64_t wbDone[16]; /* when each buffered write has left, oldest first */
    unsigned wbHead, wbCount;
} AmCost;

typedef struct {
    AmCache icache, dcache;
    AmCost cost[AM_COSTS];
    unsigned wbEntries;
    int second; /* the ARM940T */
    uint64_t uncachedReads, uncachedWrites, dataMisses, instrMisses;
    const void *lastInsn; /* the previous access's instruction and address: LDM/STM bursts */
    uint32_t lastAddr;
} AmCore;

static inline void AmCore_Init(AmCore *k, int second)
{
    memset(k, 0, sizeof *k);
    k->second = second;
    if (second) {
        AmCache_Init(&k->icache, AM_940_SETS, AM_940_WAYS, AM_940_LINE_SHIFT);
        AmCache_Init(&k->dcache, AM_940_SETS, AM_940_WAYS, AM_940_LINE_SHIFT);
        k->wbEntries = AM_940_WRITE_BUFFER;
    } else {
        AmCache_Init(&k->icache, AM_920_SETS, AM_920_WAYS, AM_920_LINE_SHIFT);
        AmCache_Init(&k->dcache, AM_920_SETS, AM_920_WAYS, AM_920_LINE_SHIFT);
        k->wbEntries = AM_920_WRITE_BUFFER;
    }
}

/* A write of `busy` bus cycles into the write buffer: stalls only while the
   buffer is full. Returns the stall. */
static inline uint64_t AmCost_Buffer(AmCost *s, unsigned entries, unsigned busy)
{
    uint64_t stall = 0;
    while (s->wbCount && s->wbDone[s->wbHead] <= s->cycles) {
        s->wbHead = (s->wbHead + 1) & 15;
        s->wbCount--;
    }
    if (s->wbCount == entries) {
        stall = s->wbDone[s->wbHead] - s->cycles;
        s->cycles += stall;
        s->wbHead = (s->wbHead + 1) & 15;
        s->wbCount--;
    }
    const uint64_t last = s->wbCount ? s->wbDone[(s->wbHead + s->wbCount - 1) & 15] : 0;
    s->wbDone[(s->wbHead + s->wbCount) & 15] = (last > s->cycles ? last : s->cycles) + busy;
    s->wbCount++;
    return stall;
}

/* A read on the bus waits until the buffered writes have gone out (the
   buffer is drained before a fill or an uncached read, which keeps reads
   after writes coherent). Returns the wait. */
static inline uint64_t AmCost_Drain(AmCost *s)
{
    uint64_t wait = 0;
    if (s->wbCount) {
        const uint64_t last = s->wbDone[(s->wbHead + s->wbCount - 1) & 15];
        if (last > s->cycles)
            wait = last - s->cycles;
        s->wbCount = 0;
    }
    s->cycles += wait;
    return wait;
}

static inline unsigned AmCore_Fill(const AmCore *k, unsigned c)
{
    return k->second ? AM_COST_PARAMS[c].lineFill940 : AM_COST_PARAMS[c].lineFill;
}

/* A line fill (after casting out a dirty victim through the write buffer). */
static inline void AmCore_Miss(AmCore *k, int dirty)
{
    for (unsigned c = 0; c < AM_COSTS; c++) {
        AmCost *s = &k->cost[c];
        uint64_t t = 0;
        if (dirty)
            t += AmCost_Buffer(s, k->wbEntries, AmCore_Fill(k, c));
        t += AmCost_Drain(s) + AmCore_Fill(k, c);
        s->cycles += AmCore_Fill(k, c);
        s->miss += t;
    }
}

/* An executed block: its static cycles, then its instruction cache lines. */
static inline void AmCore_Block(AmCore *k, const AmBlockCost *b, uint32_t start, uint32_t end)
{
    for (unsigned c = 0; c < AM_COSTS; c++) {
        k->cost[c].cycles += b->cycles[c];
        k->cost[c].interlock += b->interlock;
    }
    const unsigned sh = k->icache.lineShift;
    for (uint32_t line = start >> sh; line <= (end - 1) >> sh; line++)
        if (AmCache_Access(&k->icache, line << sh, 0) != AM_HIT) {
            k->instrMisses++;
            AmCore_Miss(k, 0);
        }
}

/* Cycles the core spends beyond the static ones: a redirect's refill, an
   interlock across blocks. */
static inline void AmCore_Extra(AmCore *k, unsigned cycles, int interlock)
{
    for (unsigned c = 0; c < AM_COSTS; c++) {
        k->cost[c].cycles += cycles;
        if (interlock)
            k->cost[c].interlock += cycles;
    }
}

/* One data access of the instruction `insn` (any pointer naming it;
   `multiple`: an LDM/STM, whose further words to uncached memory burst). */
static inline void AmCore_Access(AmCore *k, uint32_t a, int store, int uncached, const void *insn, int multiple)
{
    const int burst = multiple && insn == k->lastInsn && a == k->lastAddr + 4;
    k->lastInsn = insn;
    k->lastAddr = a;
    if (uncached) {
        if (store)
            k->uncachedWrites++;
        else
            k->uncachedReads++;
        for (unsigned c = 0; c < AM_COSTS; c++) {
            const AmCostParams *p = &AM_COST_PARAMS[c];
            AmCost *s = &k->cost[c];
            uint64_t t;
            const unsigned busy = burst ? p->burstWord : store ? p->busWrite : p->uncachedRead;
            if (store && p->deviceBuffered && !k->second)
                t = AmCost_Buffer(s, k->wbEntries, busy);
            else if (burst) {
                t = busy;
                s->cycles += busy;
            } else {
                t = AmCost_Drain(s) + busy;
                s->cycles += busy;
            }
            s->uncached += t;
        }
        return;
    }
    const int r = AmCache_Access(&k->dcache, a, store);
    if (r == AM_MISS || r == AM_MISS_DIRTY) {
        k->dataMisses++;
        AmCore_Miss(k, r == AM_MISS_DIRTY);
    } else if (r == AM_WRITE_MISS) {
        for (unsigned c = 0; c < AM_COSTS; c++)
            k->cost[c].miss += AmCost_Buffer(&k->cost[c], k->wbEntries, AM_COST_PARAMS[c].busWrite);
    }
}

#endif
