/* Address ranges of the instruction counter and the ARM call decoding it
 * needs; plain C, shared by the plugin and its test. */
#ifndef ARMCOUNT_RANGES_H
#define ARMCOUNT_RANGES_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { AC_MAIN = 0, AC_EXCLUDED = 1, AC_MUSIC = 2, AC_CORE2 = 3 };

typedef struct {
    uint64_t start, end; /* end exclusive */
    uint8_t cls;
} ArmcountRange;

typedef struct {
    ArmcountRange *r;
    size_t n;
} ArmcountRanges;

static inline int Armcount_CompareStart(const void *a, const void *b)
{
    const ArmcountRange *x = (const ArmcountRange *)a, *y = (const ArmcountRange *)b;
    return x->start < y->start ? -1 : x->start > y->start;
}

/* Reads "start end class" lines (hex addresses, class x, m or c); returns 0,
   or -1 with a message for a line it cannot read or ranges that overlap. */
static inline int Armcount_Load(ArmcountRanges *out, const char *path, char *message, size_t size)
{
    out->r = 0;
    out->n = 0;
    FILE *f = fopen(path, "r");
    if (!f) {
        snprintf(message, size, "armcount: cannot read %s\n", path);
        return -1;
    }
    size_t cap = 0;
    char line[256];
    unsigned lineNo = 0;
    while (fgets(line, sizeof line, f)) {
        lineNo++;
        unsigned long long s, e;
        char c;
        if (line[0] == '\n' || line[0] == '#')
            continue;
        if (sscanf(line, "%llx %llx %c", &s, &e, &c) != 3 || e <= s || !strchr("xmc", c)) {
            snprintf(message, size, "armcount: %s line %u is not \"start end x|m|c\"\n", path, lineNo);
            fclose(f);
            free(out->r);
            out->r = 0;
            out->n = 0;
            return -1;
        }
        if (out->n == cap) {
            cap = cap ? cap * 2 : 256;
            ArmcountRange *grown = (ArmcountRange *)realloc(out->r, cap * sizeof *grown);
            if (!grown) {
                snprintf(message, size, "armcount: out of memory\n");
                fclose(f);
                free(out->r);
                out->r = 0;
                out->n = 0;
                return -1;
            }
            out->r = grown;
        }
        out->r[out->n].start = s;
        out->r[out->n].end = e;
        out->r[out->n].cls = c == 'x' ? AC_EXCLUDED : c == 'm' ? AC_MUSIC : AC_CORE2;
        out->n++;
    }
    fclose(f);
    qsort(out->r, out->n, sizeof *out->r, Armcount_CompareStart);
    for (size_t i = 1; i < out->n; i++)
        if (out->r[i].start < out->r[i - 1].end) {
            snprintf(message, size, "armcount: ranges at %llx and %llx overlap\n",
                     (unsigned long long)out->r[i - 1].start, (unsigned long long)out->r[i].start);
            free(out->r);
            out->r = 0;
            out->n = 0;
            return -1;
        }
    return 0;
}

/* The range holding address a, or 0. */
static inline const ArmcountRange *Armcount_Find(const ArmcountRanges *set, uint64_t a)
{
    size_t lo = 0, hi = set->n;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (a < set->r[mid].start)
            hi = mid;
        else if (a >= set->r[mid].end)
            lo = mid + 1;
        else
            return &set->r[mid];
    }
    return 0;
}

/* Whether the ARM instruction `word` (size bytes), preceded by `previous`,
   is a call whose return lands right after it: BL, BLX, or a BX / load into
   pc right after "mov lr, pc" (the ARMv4T call through a register). */
static inline int Armcount_IsCall(uint32_t word, uint32_t previous, size_t size)
{
    if (size != 4)
        return 0;
    if ((word & 0xFE000000u) == 0xFA000000u)                               /* BLX label */
        return 1;
    if ((word >> 28) != 0xF && (word & 0x0F000000u) == 0x0B000000u)      /* BL */
        return 1;
    if ((word & 0x0FFFFFF0u) == 0x012FFF30u)                               /* BLX register */
        return 1;
    const int movLrPc = (previous & 0x0FFFFFFFu) == 0x01A0E00Fu;
    const int bx = (word & 0x0FFFFFF0u) == 0x012FFF10u;
    const int ldrPc = (word & 0x0C50F000u) == 0x0410F000u;                 /* LDR pc, [...] */
    return movLrPc && (bx || ldrPc);
}

#endif
