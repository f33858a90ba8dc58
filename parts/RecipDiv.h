// Exact 32-bit division by small divisors through a table of reciprocals.
// The handheld's core has no divide instruction and its library division
// takes a hundred instructions and more; the polygon renderer divides by edge
// heights and widths and by depths, in 1/16 pixels, nearly all below
// RECIP_DIV_LIMIT.
#ifndef RECIPDIV_H
#define RECIPDIV_H

enum { RECIP_DIV_LIMIT = 8192 };

// r[d] = ceil(2^32 / d) for 2 <= d < RECIP_DIV_LIMIT (32 KB, built by the compiler).
struct RecipDivTable {
    unsigned r[RECIP_DIV_LIMIT];
    constexpr RecipDivTable() : r()
    {
        for (int d = 2; d < RECIP_DIV_LIMIT; d++)
            r[d] = (unsigned)((0x100000000ull + (unsigned long long)d - 1) / (unsigned long long)d);
    }
};
inline constexpr RecipDivTable g_RecipDiv;

// n / d truncated toward zero, as the division gives it, for
// 0 < |d| < RECIP_DIV_LIMIT and any n (but INT_MIN / -1, which overflows).
// With N = |n| <= 2^31, N x r[d] / 2^32 exceeds N / d by less than
// N / 2^32 <= 1/2: the estimate is the quotient or one more, and one
// multiply tells which (no product here reaches 2^32).
inline int RecipDiv(int n, int d)
{
    const unsigned un = n < 0 ? 0u - (unsigned)n : (unsigned)n;
    const unsigned ud = d < 0 ? 0u - (unsigned)d : (unsigned)d;
    unsigned q = un;
    if (ud != 1) {
        q = (unsigned)(((unsigned long long)un * g_RecipDiv.r[ud]) >> 32);
        if (q * ud > un)
            q--;
    }
    return (n < 0) != (d < 0) ? (int)(0u - q) : (int)q;
}

#endif
