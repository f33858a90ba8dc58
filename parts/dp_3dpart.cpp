// Demo part: 3D logo scenes. Transforms are built in floating point once per
// object per frame; everything from the vertices on is fixed point in the
// polygon renderer.
#include "dp_3dpart.h"

#include <cmath>

#include "Render3D.h"
#include "Torus.h"
#include "zol_basictools.h"
#include "zol_lowlevel.h"

extern "C" {

int g_b3DPartFirstPaint = 0;
Transform cam = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 300.0f, 1.0f};
FixedMatrix view;
Transform spiraltf = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
Transform transform = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
FixedMatrix matrix;
Mesh torus;

} // extern "C"

namespace {

const double kPi = 3.14159265358979323846;
const unsigned FRAME_A = 0x220000;
const unsigned FRAME_B = 0x26C000;
const unsigned SCENE_LENGTH = 10000;

// Which frame buffer is drawn next: 1 for FRAME_A. Kept for the whole run.
int s_RGB_FIRST_BUF = 1;

int s_nWidth = 320;
int s_nHeight = 240;

// The frame is drawn here, in ordinary (cached) memory, and copied to video
// memory once it is finished: the handheld maps video memory uncached, so the
// background fill, the overdraw of the sorted faces and the texture filler's
// single pixels would each be a bus access there.
alignas(32) unsigned short s_Frame[360 * 288];
// 1 while s_Frame holds only the background: the copy of each finished frame
// to video memory clears it for the next one.
int s_bFrameClear = 0;
const unsigned BACKGROUND = 0x52BF52BFu; // two pixels

// Faces in an index buffer (each a count followed by that many indices).
unsigned FaceCount(const Mesh &mesh)
{
    unsigned faces = 0;
    for (unsigned pos = 0; pos < mesh.numIndices; pos += mesh.ib[pos] + 1u)
        faces++;
    return faces;
}

// The torus grows over 1.5 s, tumbles at double size and shrinks away from 8.5 s.
void DoDonut(unsigned t)
{
    const float T = (float)t;
    float s;
    if (t <= 1499)
        s = T * 0.0013333333f;
    else if (t <= 8500)
        s = 2.0f;
    else
        s = 2.0f - (float)(t - 8500) * 0.0013333333f;
    transform.sx = transform.sy = transform.sz = s;
    transform.rx = 0.0025f * T;
    transform.ry = 0.0f;
    transform.rz = 0.0015f * T;
    transform.tx = transform.ty = transform.tz = 0.0f;
    GetTransformMatrix(&transform, matrix);
    FixedMatrix mv;
    MatrixMul(mv, matrix, view);
    RenderEnvMesh(&torus, mv, matrix);
}

// The ball slides in from the right over 1.5 s, spins in the centre and
// slides out to the left from 8.5 s.
void DoSpikeball(unsigned t, const int *light)
{
    const float T = (float)t;
    const int it = (int)t;
    transform.sx = transform.sy = transform.sz = 0.5f;
    transform.rx = 0.0007f * T;
    transform.ry = 0.0f;
    transform.rz = 0.0005f * T;
    int tx;
    if (t <= 1499)
        tx = _intcos(400, it + 1500, 6000) + 400;
    else if (t <= 8500)
        tx = 0;
    else
        tx = _intcos(400, it - 8500, 6000) - 400;
    transform.tx = (float)tx;
    transform.ty = transform.tz = 0.0f;
    GetTransformMatrix(&transform, matrix);
    FixedMatrix mv;
    MatrixMul(mv, matrix, view);
    RenderFlatMesh(&spikeball, mv, light, 0xFF5533, 48);
}

} // namespace

// The meshes live for the whole run: a second call keeps what the first built.
extern "C" void AAinit(void)
{
    if (!torus.vb)
        CreateTorus(&torus, 15.0f, 40.0f, 12, 15, envmaptex);
    Mesh *const stored[] = {&zol, &zolback, &kalmeth, &kalmethback, &ostrel, &ostrelback, &spikeball, &spiraaltje};
    for (Mesh *mesh : stored)
        if (!mesh->planes)
            CreatePlaneBuffer(mesh, FaceCount(*mesh));
    zol.texture = gradient256;
    kalmeth.texture = gradient256;
    ostrel.texture = gradient256;
}

extern "C" void DoLogo(unsigned t, Mesh *logo, Mesh *back)
{
    const float T = (float)t;
    const int it = (int)t;
    transform.rx = 0.4f * SinF(0.002f * T);
    transform.ry = (float)kPi;
    transform.rz = (float)(kPi + 0.4f * SinF(0.005f * T));
    transform.sx = 1.0f + 0.1f * SinF(0.003f * T);
    transform.sy = 1.0f + 0.3f * SinF(0.002f * T);
    transform.sz = 1.0f + 0.2f * SinF(0.005f * T);
    transform.tx = 0.0f;
    transform.tz = 0.0f;
    int ty;
    if (t <= 1499)
        ty = _intcos(150, it, 3000) + 150;
    else if (t <= 8500)
        ty = 0;
    else
        ty = 150 - _intcos(150, it - 8500, 3000);
    transform.ty = (float)ty;
    GetTransformMatrix(&transform, matrix);
    FixedMatrix mv;
    MatrixMul(mv, matrix, view);
    // The light sits at the object's own position, seen from the camera.
    const int light[3] = {mv[12] >> 6, mv[13] >> 6, mv[14] >> 6};
    RenderFlatMesh(back, mv, light, 0x000000, 64);
    RenderTexMesh(logo, mv);
}

// The frame for time t over the background already in the target.
static void DrawScene(unsigned t)
{
    const float T = (float)t;
    spiraltf.rx = (float)(kPi + 0.25f * SinF(0.0005f * T));
    spiraltf.rz = 0.0025f * T;
    const float breath = SinF(0.002f * T);
    spiraltf.sx = 4.0f + 0.4f * breath;
    spiraltf.sy = 4.0f + 0.3f * breath;
    spiraltf.sz = 4.0f + 0.5f * breath;

    FixedMatrix spiral, spiralView;
    GetTransformMatrix(&spiraltf, spiral);
    GetTransformMatrix(&cam, view);
    MatrixMul(spiralView, spiral, view);

    const int light[3] = {TruncateToInt(CosF(0.0005f * T) * 4096.0f), 0,
                          TruncateToInt(SinF(0.0005f * T) * 4096.0f)};

    RenderFlatMesh(&spiraaltje, spiralView, light, 0x6688FF, 64);

    const unsigned scene = t / SCENE_LENGTH;
    const unsigned st = t - scene * SCENE_LENGTH;
    switch (scene) {
    case 0:
        DoDonut(st);
        break;
    case 1:
        DoLogo(st, &zol, &zolback);
        break;
    case 2:
        DoLogo(st, &kalmeth, &kalmethback);
        break;
    case 3:
        DoLogo(st, &ostrel, &ostrelback);
        break;
    case 4:
        DoSpikeball(st, light);
        break;
    default:
        break;
    }
}

extern "C" void loop(unsigned t)
{
    // Background: two pixels per word.
    ZOL_FAST_MEMSET(g_3DPart_Screen, BACKGROUND, (unsigned)(g_3DPart_screenWidth * g_3DPart_screenHeight / 2) * 4u);
    DrawScene(t);
}

extern "C" int ZOLKALMETH_DP_3DPart_Reset(void)
{
    g_b3DPartFirstPaint = 0;
    return 1;
}

extern "C" int ZOLKALMETH_DP_3DPart_Init(unsigned mode)
{
    (void)mode;
    AAinit();
    g_b3DPartFirstPaint = 0;
    return 1;
}

extern "C" int ZOLKALMETH_DP_3DPart_Paint(unsigned elapsed, unsigned duration, unsigned mode)
{
    (void)duration;
    const int width = mode == 0 ? 320 : 360;
    const int height = mode == 26 ? 288 : 240;

    if (!g_b3DPartFirstPaint) {
        for (int n = 1; n <= 4; n++)
            ZOL_SetRGBRegionOperation(n, 0, 0, 0, 0, 0, 0, 0, 0);
        ZOL_SetRGBRegionOperation(5, 1, 1, 0, 0, 0, 0, 0, 0);
        ZOL_ModifyRGBbpp(16);
        // The frame size holds until the next Init or Reset.
        s_nWidth = width;
        s_nHeight = height;
        s_bFrameClear = 0;
        g_b3DPartFirstPaint = 1;
    }
    g_3DPart_screenWidth = s_nWidth;
    g_3DPart_screenHeight = s_nHeight;
    WIDTH = s_nWidth * 16;
    HEIGHT = s_nHeight * 16;

    const unsigned offset = s_RGB_FIRST_BUF == 1 ? FRAME_A : FRAME_B;
    void *base = 0;
    ZOL_GetVideoBasePtr(&base);
    if (!base)
        return 0;
    g_3DPart_Screen = s_Frame;

    const unsigned bytes = (unsigned)(s_nWidth * s_nHeight) * 2u;
    if (s_bFrameClear)
        DrawScene(elapsed);
    else
        loop(elapsed);
    ZOL_MEMORY_XFER_REFILL_32BIT_FUNC(s_Frame, (unsigned char *)base + offset, bytes, BACKGROUND);
    s_bFrameClear = 1;

    ZOL_SetRGBStartAddress(offset);
    s_RGB_FIRST_BUF = !s_RGB_FIRST_BUF;
    return 0;
}
