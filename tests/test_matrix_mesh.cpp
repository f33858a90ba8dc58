// Fixed-point matrices, face planes and the torus generator.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

#include "Matrix.h"
#include "Mesh.h"
#include "Torus.h"

namespace {

const float kHalfPi = 1.57079637f;

std::array<int, 16> Matrix(const Transform &t)
{
    std::array<int, 16> m{};
    GetTransformMatrix(&t, m.data());
    return m;
}

std::array<int, 3> Apply(const std::array<int, 16> &m, int x, int y, int z)
{
    const int in[3] = {x, y, z};
    std::array<int, 3> out{};
    MatrixMulVec3(out.data(), in, m.data());
    return out;
}

const Transform kIdentity = {1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
const Transform kCamera = {1, 1, 1, 0, 0, 0, 0, 0, 300, 1};

TEST(FixedMatrix, CameraMatrixAndItsPoint)
{
    const std::array<int, 16> cam = Matrix(kCamera);
    std::array<int, 16> expected{};
    expected[0] = expected[5] = expected[10] = expected[15] = 1024;
    expected[14] = 300 * 1024;
    EXPECT_EQ(cam, expected);

    EXPECT_EQ(Apply(cam, 64, 0, 0), (std::array<int, 3>{16, 0, 4800}));
    // Shifts are arithmetic: values below one output unit round down, also when negative.
    EXPECT_EQ(Apply(Matrix(kIdentity), 1, -1, -64), (std::array<int, 3>{0, -1, -16}));
}

// Points (model units x 64) through transforms, results in model units x 16:
// rotation about x, then y, then z, then the scale along the output axes, then the translation.
TEST(FixedMatrix, TransformOrder)
{
    struct Case {
        Transform t;
        std::array<int, 3> in, out;
    } cases[] = {
        // x then z: (1,0,0) -> x -> (1,0,0) -> z -> (0,1,0)
        {{1, 1, 1, kHalfPi, 0, kHalfPi, 0, 0, 0, 1}, {64, 0, 0}, {0, 16, 0}},
        // (0,1,0) -> x -> (0,0,1) -> z -> (0,0,1)
        {{1, 1, 1, kHalfPi, 0, kHalfPi, 0, 0, 0, 1}, {0, 64, 0}, {0, 0, 16}},
        // y: (0,0,1) -> (1,0,0)
        {{1, 1, 1, 0, kHalfPi, 0, 0, 0, 0, 1}, {0, 0, 64}, {16, 0, 0}},
        // scale after the rotation: (1,0,0) -> (0,1,0) -> (0,3,0)
        {{2, 3, 1, 0, 0, kHalfPi, 0, 0, 0, 1}, {64, 0, 0}, {0, 48, 0}},
        // yFactor scales the y scale and the y translation
        {{1, 2, 1, 0, 0, 0, 5, 7, -9, 0.5f}, {64, 64, 64}, {96, 72, -128}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in[0] << "," << c.in[1] << "," << c.in[2]);
        EXPECT_EQ(Apply(Matrix(c.t), c.in[0], c.in[1], c.in[2]), c.out);
    }
}

TEST(FixedMatrix, EntriesAreTruncatedTowardZero)
{
    // 1.5 / 1024 and -1.5 / 1024 scale to 1.5 and -1.5 in matrix units.
    const std::array<int, 16> m = Matrix({0.00146484375f, -0.00146484375f, 1, 0, 0, 0, 1.9990234375f, -1.9990234375f, 0, 1});
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[5], -1);
    EXPECT_EQ(m[12], 2047);
    EXPECT_EQ(m[13], -2047);
}

TEST(FixedMatrix, ProductAppliesTheFirstOperandFirst)
{
    const std::array<int, 16> id = Matrix(kIdentity);
    const std::array<int, 16> b = Matrix({1.5f, 0.75f, 2, 0.3f, -1.1f, 2.5f, 12, -40, 300, 1});
    std::array<int, 16> out{};
    MatrixMul(out.data(), id.data(), b.data());
    EXPECT_EQ(out, b);

    // Rotate a quarter turn about z, then move 10 units along x.
    const std::array<int, 16> rot = Matrix({1, 1, 1, 0, 0, kHalfPi, 0, 0, 0, 1});
    const std::array<int, 16> move = Matrix({1, 1, 1, 0, 0, 0, 10, 0, 0, 1});
    MatrixMul(out.data(), rot.data(), move.data());
    EXPECT_EQ(Apply(out, 64, 0, 0), (std::array<int, 3>{160, 16, 0}));
    MatrixMul(out.data(), move.data(), rot.data());
    EXPECT_EQ(Apply(out, 64, 0, 0), (std::array<int, 3>{0, 176, 0}));

    // The result may overwrite an operand.
    std::array<int, 16> inPlace = rot;
    MatrixMul(inPlace.data(), inPlace.data(), move.data());
    MatrixMul(out.data(), rot.data(), move.data());
    EXPECT_EQ(inPlace, out);
}

// Sums beyond 32 bits saturate instead of wrapping to the opposite sign.
TEST(FixedMatrix, OverflowingSumsSaturate)
{
    std::array<int, 16> big{};
    big[0] = big[5] = big[10] = INT_MAX;
    big[12] = INT_MAX;
    big[14] = INT_MIN;
    big[15] = 1024;
    EXPECT_EQ(Apply(big, INT_MAX, 0, INT_MAX), (std::array<int, 3>{INT_MAX, 0, INT_MAX}));
    // x: INT_MAX x INT_MIN + INT_MAX x 64 is far below the range; z: INT_MIN x 64 >> 12 fits.
    EXPECT_EQ(Apply(big, INT_MIN, 0, 0), (std::array<int, 3>{INT_MIN, 0, -33554432}));

    std::array<int, 16> out{};
    MatrixMul(out.data(), big.data(), big.data());
    EXPECT_EQ(out[0], INT_MAX);
    EXPECT_EQ(out[12], INT_MAX);
    EXPECT_EQ(out[14], INT_MIN);
    EXPECT_EQ(out[15], 1024);
}

Vertex P(int x, int y, int z)
{
    Vertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

TEST(PlaneBuffer, OnePlanePerFaceFromItsFirstThreeVertices)
{
    const std::vector<Vertex> vb = {
        P(0, 0, 128), P(64, 0, 128), P(0, 64, 128),            // z = 2 units, normal +z
        P(64, 0, 0), P(64, 0, 64), P(-192, 192, 0),            // normal (-0.6, -0.8, 0)
        P(0, 0, 0), P(64, 64, 64), P(128, 128, 128),           // collinear
        P(5, 5, 5),
    };
    // A quad (fourth vertex ignored), a triangle, a collinear face, a face with
    // an index outside vb, and a face that the plane count leaves out.
    const std::vector<unsigned short> ib = {4, 0, 1, 2, 9, 3, 3, 4, 5, 3, 6, 7, 8, 3, 0, 1, 77, 3, 0, 1, 2};
    Mesh mesh{};
    mesh.vb = vb.data();
    mesh.numVertices = (unsigned)vb.size();
    mesh.ib = ib.data();
    mesh.numIndices = (unsigned)ib.size();
    CreatePlaneBuffer(&mesh, 4);
    ASSERT_NE(mesh.planes, nullptr);
    ASSERT_EQ(mesh.numPlanes, 4u);

    const Plane expected[4] = {
        {0, 0, 4096, -524288},
        {-2457, -3276, 0, 157286},
        {0, 0, 0, 0},
        {0, 0, 0, 0},
    };
    for (int f = 0; f < 4; f++) {
        SCOPED_TRACE(f);
        EXPECT_EQ(mesh.planes[f].nx, expected[f].nx);
        EXPECT_EQ(mesh.planes[f].ny, expected[f].ny);
        EXPECT_EQ(mesh.planes[f].nz, expected[f].nz);
        EXPECT_EQ(mesh.planes[f].d, expected[f].d);
    }
    free(mesh.planes);
}

class TorusMesh : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_mesh = Mesh{};
        CreateTorus(&s_mesh, 15.0f, 40.0f, 12, 15, s_texture);
    }
    static Mesh s_mesh;
    static unsigned short s_texture[65536];
};
Mesh TorusMesh::s_mesh;
unsigned short TorusMesh::s_texture[65536];

TEST_F(TorusMesh, Counts)
{
    EXPECT_EQ(s_mesh.numVertices, 208u);
    EXPECT_EQ(s_mesh.numIndices, 900u);
    EXPECT_EQ(s_mesh.numPlanes, 180u);
    EXPECT_EQ(s_mesh.texture, s_texture);
    ASSERT_NE(s_mesh.vb, nullptr);
    ASSERT_NE(s_mesh.tlvb, nullptr);
    ASSERT_NE(s_mesh.ib, nullptr);
    ASSERT_NE(s_mesh.planes, nullptr);
}

TEST_F(TorusMesh, Vertices)
{
    struct Case {
        int index;
        Vertex expected;
    } cases[] = {
        // Ring 0, side 0: the top of the tube, outer ring radius 40 units.
        {0, {2560, 960, 0, 0, 4096, 0, 261120, 0}},
        // Ring 0, side 3: the inner side of the tube, 25 units from the axis.
        {3, {1600, 0, 0, -4096, 0, 0, 195840, 0}},
        // Last ring: back at the start, v = 255 texels.
        {195, {2560, 960, 0, 0, 4096, 0, 261120, 261120}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const Vertex &v = s_mesh.vb[c.index];
        EXPECT_EQ(v.x, c.expected.x);
        EXPECT_EQ(v.y, c.expected.y);
        EXPECT_EQ(v.z, c.expected.z);
        EXPECT_EQ(v.nx, c.expected.nx);
        EXPECT_EQ(v.ny, c.expected.ny);
        EXPECT_EQ(v.nz, c.expected.nz);
        EXPECT_EQ(v.u, c.expected.u);
        EXPECT_EQ(v.v, c.expected.v);
    }
    // Side 12 closes the tube: side 0's position (up to single-precision
    // rounding of 2 pi), with u = 0.
    const Vertex &seam = s_mesh.vb[12];
    EXPECT_NEAR(seam.x, 2560, 1);
    EXPECT_NEAR(seam.y, 960, 1);
    EXPECT_EQ(seam.z, 0);
    EXPECT_EQ(seam.u, 0);
    EXPECT_EQ(seam.v, 0);
    // Ring 5 lies 120 degrees round the ring.
    const Vertex &r5 = s_mesh.vb[5 * 13];
    EXPECT_NEAR(r5.x, -1280, 1);
    EXPECT_NEAR(r5.z, 2217, 1);
    EXPECT_EQ(r5.v, 87040);
}

TEST_F(TorusMesh, FacesAreQuadsAroundTheGrid)
{
    // Face (ring 0, side 0): k0 = 0, k1 = 13.
    const unsigned short first[5] = {4, 13, 0, 1, 14};
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(s_mesh.ib[k], first[k]);
    // Face (ring 14, side 11): k0 = 14 x 13 + 11 = 193, k1 = 206.
    const unsigned short expectedLast[5] = {4, 206, 193, 194, 207};
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(s_mesh.ib[895 + k], expectedLast[k]);
}

// Every face plane points the same way as the vertex normals of its corners
// (outwards), so flat and environment shading agree about the outside.
TEST_F(TorusMesh, PlanesFaceOutwards)
{
    for (unsigned f = 0; f < 180; f++) {
        const unsigned short *face = s_mesh.ib + 5 * f;
        long long dot = 0;
        for (int k = 1; k <= 4; k++) {
            const Vertex &v = s_mesh.vb[face[k]];
            dot += (long long)s_mesh.planes[f].nx * v.nx + (long long)s_mesh.planes[f].ny * v.ny +
                   (long long)s_mesh.planes[f].nz * v.nz;
        }
        EXPECT_GT(dot, 4LL * 4096 * 4096 * 9 / 10) << "face " << f;
    }
}

TEST(Torus, DegenerateArgumentsLeaveAnEmptyMesh)
{
    for (const std::array<int, 2> &sr : {std::array<int, 2>{0, 15}, {12, 0}, {-3, 4}, {300, 300}}) {
        Mesh mesh{};
        CreateTorus(&mesh, 15.0f, 40.0f, sr[0], sr[1], nullptr);
        EXPECT_EQ(mesh.numVertices, 0u);
        EXPECT_EQ(mesh.numIndices, 0u);
        EXPECT_EQ(mesh.numPlanes, 0u);
    }
}

} // namespace
