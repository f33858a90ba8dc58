// Torus generator. Angles and coordinates are computed in single precision and
// truncated toward zero into the mesh's fixed-point formats.
#include "Torus.h"
#include "Matrix.h"

#include <cmath>

namespace {

const float kPi = 3.14159265358979f;

} // namespace

extern "C" void CreateTorus(Mesh *mesh, float tubeRadius, float ringRadius, int sides, int rings,
                            const unsigned short *texture)
{
    const float r = tubeRadius, R = ringRadius;
    mesh->texture = texture;
    mesh->vb = nullptr;
    mesh->tlvb = nullptr;
    mesh->ib = nullptr;
    mesh->planes = nullptr;
    mesh->numVertices = mesh->numIndices = mesh->numPlanes = 0;
    if (sides < 1 || rings < 1 || (long long)(rings + 1LL) * (sides + 1LL) > 65536)
        return;

    CreateVertexBuffer(mesh, (unsigned)((rings + 1) * (sides + 1)));
    Vertex *vb = const_cast<Vertex *>(mesh->vb);
    if (!vb)
        return;
    for (int i = 0; i <= rings; i++) {
        const float psi = 2.0f * kPi * (float)i / (float)rings;
        const float cPsi = CosF(psi), sPsi = SinF(psi);
        for (int j = 0; j <= sides; j++) {
            const float theta = 2.0f * kPi * (float)j / (float)sides;
            const float a = theta + kPi / 2.0f;
            const float cA = CosF(a), sA = SinF(a);
            const float dist = r * cA + R; // distance from the ring's axis
            Vertex &vx = *vb++;
            vx.x = TruncateToInt(cPsi * dist * 64.0f);
            vx.y = TruncateToInt(r * sA * 64.0f);
            vx.z = TruncateToInt(dist * sPsi * 64.0f);
            vx.nx = TruncateToInt(cPsi * cA * 4096.0f);
            vx.ny = TruncateToInt(sA * 4096.0f);
            vx.nz = TruncateToInt(cA * sPsi * 4096.0f);
            vx.u = TruncateToInt((1.0f - theta / (2.0f * kPi)) * 261120.0f);
            vx.v = TruncateToInt((float)i / (float)rings * 261120.0f);
        }
    }

    const unsigned faces = (unsigned)(rings * sides);
    CreateIndexBuffer(mesh, faces * 5);
    unsigned short *ib = const_cast<unsigned short *>(mesh->ib);
    if (!ib)
        return;
    for (int i = 0; i < rings; i++) {
        for (int j = 0; j < sides; j++) {
            const unsigned k0 = (unsigned)(i * (sides + 1) + j);
            const unsigned k1 = (unsigned)((i + 1) * (sides + 1) + j);
            *ib++ = 4;
            *ib++ = (unsigned short)k1;
            *ib++ = (unsigned short)k0;
            *ib++ = (unsigned short)(k0 + 1);
            *ib++ = (unsigned short)(k1 + 1);
        }
    }
    CreatePlaneBuffer(mesh, faces);
}
