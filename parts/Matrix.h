// Fixed-point 4x4 matrices for the 3D scenes, built from a floating-point
// transform record (scale, three rotation angles, translation).
#ifndef MATRIX_H
#define MATRIX_H

#ifdef __cplusplus
extern "C" {
#endif

// 4x4 matrix stored column by column: element (row r, column c) is entry 4c + r.
// Entries 0..2, 4..6, 8..10 hold the linear part with 1.0 = 1024; entries 12, 13, 14
// the translation in model units x 1024; entries 3, 7, 11 are 0 and entry 15 is 1024.
typedef int FixedMatrix[16];

// Scale is applied after the rotation (x first, then y, then z); yFactor scales
// the y scale and the y translation once more.
typedef struct Transform {
    float sx, sy, sz;
    float rx, ry, rz;
    float tx, ty, tz;
    float yFactor;
} Transform;

// out = diag(sx, yFactor sy, sz) Rz Ry Rx, translation (tx, yFactor ty, tz); single precision, truncated.
void GetTransformMatrix(const Transform *transform, FixedMatrix out);
// out = b x a: a is applied first, then b. out may be a or b.
void MatrixMul(FixedMatrix out, const FixedMatrix a, const FixedMatrix b);
// Transforms a point given in model units x 64; the result is in model units x 16.
// out may be in.
void MatrixMulVec3(int *out, const int *in, const FixedMatrix m);

// Sine and cosine in single precision, alike on every machine: the double
// functions rounded once to float (the float functions of the desktop's and
// the handheld's C libraries differ in their last bit now and then).
float SinF(float a);
float CosF(float a);

// float -> int truncated toward zero, as the 3D code converts everywhere;
// values out of range saturate and NaN gives 0.
int TruncateToInt(float f);

#ifdef __cplusplus
}
#endif

#endif
