// Word copy and fill, eight words per step. On the handheld's ARM core each
// step is one LDM and one STM of eight registers (the compiler joins at most
// four loads or stores into one); elsewhere plain word moves.
#include "zol_wordcopy.h"

void ZOL_CopyWords(unsigned *dst, const unsigned *src, unsigned n)
{
#if defined(__arm__) && !defined(__thumb__)
    unsigned blocks = n >> 3;
    if (blocks) {
        __asm__ volatile("1:\n\t"
                         "ldmia %1!, {r3, r4, r5, r6, r7, r8, r9, r12}\n\t"
                         "subs %2, %2, #1\n\t"
                         "stmia %0!, {r3, r4, r5, r6, r7, r8, r9, r12}\n\t"
                         "bne 1b"
                         : "+r"(dst), "+r"(src), "+r"(blocks)
                         :
                         : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r12", "cc", "memory");
        n &= 7;
    }
#else
    for (; n >= 8; n -= 8, dst += 8, src += 8) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = src[3];
        dst[4] = src[4];
        dst[5] = src[5];
        dst[6] = src[6];
        dst[7] = src[7];
    }
#endif
    for (; n > 0; n--)
        *dst++ = *src++;
}

void ZOL_FillWords(unsigned *dst, unsigned value, unsigned n)
{
#if defined(__arm__) && !defined(__thumb__)
    unsigned blocks = n >> 3;
    if (blocks) {
        __asm__ volatile("mov r3, %2\n\tmov r4, %2\n\tmov r5, %2\n\tmov r6, %2\n\t"
                         "mov r7, %2\n\tmov r8, %2\n\tmov r9, %2\n\tmov r12, %2\n"
                         "1:\n\t"
                         "subs %1, %1, #1\n\t"
                         "stmia %0!, {r3, r4, r5, r6, r7, r8, r9, r12}\n\t"
                         "bne 1b"
                         : "+r"(dst), "+r"(blocks)
                         : "r"(value)
                         : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r12", "cc", "memory");
        n &= 7;
    }
#else
    for (; n >= 8; n -= 8, dst += 8) {
        dst[0] = value;
        dst[1] = value;
        dst[2] = value;
        dst[3] = value;
        dst[4] = value;
        dst[5] = value;
        dst[6] = value;
        dst[7] = value;
    }
#endif
    for (; n > 0; n--)
        *dst++ = value;
}
