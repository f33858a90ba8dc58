// Mesh buffers and face planes. Buffers come from the heap and live as long
// as the program.
#include "Mesh.h"
#include "Matrix.h"

#include <cmath>
#include <cstdlib>

namespace {

// Plane of the triangle p0, p1, p2 (normal p1-p0 x p2-p0); zero when they are collinear.
Plane FacePlane(const Vertex &p0, const Vertex &p1, const Vertex &p2)
{
    // Differences and products in double are exact for every mesh whose
    // cross products fit in 32 bits, and stay sane beyond.
    const double ax = (double)p1.x - p0.x, ay = (double)p1.y - p0.y, az = (double)p1.z - p0.z;
    const double bx = (double)p2.x - p0.x, by = (double)p2.y - p0.y, bz = (double)p2.z - p0.z;
    const double nx = ay * bz - az * by;
    const double ny = az * bx - ax * bz;
    const double nz = ax * by - ay * bx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    Plane p = {0, 0, 0, 0};
    if (!(len > 0.0) || !std::isfinite(len))
        return p;
    const float fx = (float)(nx / len), fy = (float)(ny / len), fz = (float)(nz / len);
    p.nx = TruncateToInt(fx * 4096.0f);
    p.ny = TruncateToInt(fy * 4096.0f);
    p.nz = TruncateToInt(fz * 4096.0f);
    p.d = TruncateToInt(-4096.0f * (fx * (float)p0.x + fy * (float)p0.y + fz * (float)p0.z));
    return p;
}

} // namespace

extern "C" void CreateVertexBuffer(Mesh *mesh, unsigned count)
{
    Vertex *vb = (Vertex *)calloc(count ? count : 1, sizeof(Vertex));
    TLVertex *tlvb = (TLVertex *)calloc(count ? count : 1, sizeof(TLVertex));
    if (!vb || !tlvb) {
        free(vb);
        free(tlvb);
        vb = nullptr;
        tlvb = nullptr;
        count = 0;
    }
    mesh->vb = vb;
    mesh->tlvb = tlvb;
    mesh->numVertices = count;
}

extern "C" void CreateIndexBuffer(Mesh *mesh, unsigned count)
{
    unsigned short *ib = (unsigned short *)calloc(count ? count : 1, sizeof(unsigned short));
    mesh->ib = ib;
    mesh->numIndices = ib ? count : 0;
}

extern "C" void CreatePlaneBuffer(Mesh *mesh, unsigned count)
{
    Plane *planes = (Plane *)calloc(count ? count : 1, sizeof(Plane));
    mesh->planes = planes;
    mesh->numPlanes = planes ? count : 0;
    if (!planes || !mesh->ib)
        return;

    const unsigned short *ib = mesh->ib;
    const unsigned numIndices = mesh->numIndices;
    unsigned pos = 0, face = 0;
    while (pos < numIndices && face < mesh->numPlanes) {
        const unsigned n = ib[pos];
        if (n >= 3 && n < numIndices - pos && mesh->vb) {
            const unsigned i0 = ib[pos + 1], i1 = ib[pos + 2], i2 = ib[pos + 3];
            if (i0 < mesh->numVertices && i1 < mesh->numVertices && i2 < mesh->numVertices)
                planes[face] = FacePlane(mesh->vb[i0], mesh->vb[i1], mesh->vb[i2]);
        }
        pos += n + 1;
        face++;
    }
}
