// Fixed-point matrices: construction from a transform record, products and
// point transformation. All integer sums are exact (64-bit) and the results
// saturate to the 32-bit range instead of wrapping around.
#include "Matrix.h"

#include <climits>
#include <cmath>

float SinF(float a) { return (float)std::sin((double)a); }

float CosF(float a) { return (float)std::cos((double)a); }

// float -> int, truncated toward zero; out-of-range values saturate, NaN gives 0.
int TruncateToInt(float f)
{
    if (f != f)
        return 0;
    if (f >= 2147483648.0f)
        return INT_MAX;
    if (f <= -2147483648.0f)
        return INT_MIN;
    return (int)f;
}

namespace {

// (t0 + t1 + t2 + t3) >> shift with an arithmetic shift, saturated to 32 bits.
// Each term is a product of two 32-bit values (|t| <= 2^62). The sum of the
// quarters cannot overflow; below 2^60 in size it guarantees that the exact sum
// fits in 64 bits, above it the result is far outside 32 bits anyway.
int SumShift(long long t0, long long t1, long long t2, long long t3, int shift)
{
    const long long quarters = (t0 >> 2) + (t1 >> 2) + (t2 >> 2) + (t3 >> 2);
    if (quarters >= (1LL << 60))
        return INT_MAX;
    if (quarters <= -(1LL << 60))
        return INT_MIN;
    const long long sum = (long long)((unsigned long long)t0 + (unsigned long long)t1 +
                                      (unsigned long long)t2 + (unsigned long long)t3);
    const long long shifted = sum >> shift;
    if (shifted > INT_MAX)
        return INT_MAX;
    if (shifted < INT_MIN)
        return INT_MIN;
    return (int)shifted;
}

} // namespace

extern "C" void GetTransformMatrix(const Transform *transform, FixedMatrix out)
{
    const Transform &t = *transform;
    const float cA = CosF(t.rx), sA = SinF(t.rx);
    const float cB = CosF(t.ry), sB = SinF(t.ry);
    const float cC = CosF(t.rz), sC = SinF(t.rz);
    const float sx = t.sx, sy = t.yFactor * t.sy, sz = t.sz;

    const float e[16] = {
        cC * cB * sx, sC * cB * sy, -sB * sz, 0.0f,
        (sB * cC * sA - cA * sC) * sx, (sB * sA * sC + cA * cC) * sy, sA * cB * sz, 0.0f,
        (cA * cC * sB + sA * sC) * sx, (cA * sC * sB - cC * sA) * sy, cB * cA * sz, 0.0f,
        t.tx, t.yFactor * t.ty, t.tz, 1.0f,
    };
    for (int i = 0; i < 16; i++)
        out[i] = TruncateToInt(e[i] * 1024.0f);
}

extern "C" void MatrixMul(FixedMatrix out, const FixedMatrix a, const FixedMatrix b)
{
    int r[16];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            r[4 * i + j] = SumShift((long long)a[4 * i] * b[j], (long long)a[4 * i + 1] * b[4 + j],
                                    (long long)a[4 * i + 2] * b[8 + j], 0, 10);
        r[4 * i + 3] = a[4 * i + 3];
    }
    for (int j = 0; j < 4; j++)
        r[12 + j] = SumShift((long long)a[12] * b[j], (long long)a[13] * b[4 + j],
                             (long long)a[14] * b[8 + j], (long long)b[12 + j] * 1024, 10);
    for (int i = 0; i < 16; i++)
        out[i] = r[i];
}

extern "C" void MatrixMulVec3(int *out, const int *in, const FixedMatrix m)
{
    const long long x = in[0], y = in[1], z = in[2];
    const int ox = SumShift(m[0] * x, m[4] * y, m[8] * z, m[12] * 64LL, 12);
    const int oy = SumShift(m[1] * x, m[5] * y, m[9] * z, m[13] * 64LL, 12);
    const int oz = SumShift(m[2] * x, m[6] * y, m[10] * z, m[14] * 64LL, 12);
    out[0] = ox;
    out[1] = oy;
    out[2] = oz;
}
