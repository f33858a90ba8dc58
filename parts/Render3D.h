// Software polygon renderer: draws indexed meshes into a 16-bit RGB565 frame,
// flat-shaded, texture-mapped or environment-mapped. No depth buffer: the
// visible faces of one mesh are depth-sorted with a radix sort and painted far
// to near after clipping against the four screen edges.
#ifndef RENDER3D_H
#define RENDER3D_H

#include "Matrix.h"
#include "Mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

// One visible face: key = sum of the view-space z of its vertices (sorted as an
// unsigned number), its mesh, the position of its count entry in ib, its number.
typedef struct ZSortItem {
    int key;
    const Mesh *mesh;
    unsigned pos;
    unsigned face;
} ZSortItem;

enum {
    ZSORT_CAPACITY = 65536, // visible faces per mesh call
    CLIP_CAPACITY = 64      // vertices of one face, including those clipping adds
};

// Render target, set by the caller before drawing. Screen coordinates are
// pixels x 16; WIDTH and HEIGHT are the right and bottom clip bounds
// (normally screenWidth x 16 and screenHeight x 16). screenHeight is also the
// focal length of the projection. Nothing is drawn while the frame pointer is
// null or a size is outside 1..2047.
extern unsigned short *g_3DPart_Screen;
extern int g_3DPart_screenWidth;
extern int g_3DPart_screenHeight;
extern int WIDTH;
extern int HEIGHT;

// Work buffers shared by all mesh calls.
extern ZSortItem zSortBuf[ZSORT_CAPACITY];
extern ZSortItem *zSorted[ZSORT_CAPACITY];
extern ZSortItem *zSortTemp[ZSORT_CAPACITY];
extern TLVertex *vertsbuf[CLIP_CAPACITY];
extern TLVertex *newVertsbuf[CLIP_CAPACITY];
extern TLVertex newVertices[CLIP_CAPACITY];

// light: direction in the mesh's own space (4096 = unit); color 0x00RRGGBB;
// ambient: intensity added to every face (256 = full brightness).
void RenderFlatMesh(const Mesh *mesh, const FixedMatrix modelView, const int *light, unsigned color,
                    int ambient);
// Affine texture mapping with the u, v stored in vb and the mesh's texture.
void RenderTexMesh(const Mesh *mesh, const FixedMatrix modelView);
// Texture coordinates from the vertex normals rotated by normalMatrix.
void RenderEnvMesh(const Mesh *mesh, const FixedMatrix modelView, const FixedMatrix normalMatrix);

// Clips the polygon list[0..n-1] against the screen edges. Returns the clipped
// list (vertsbuf or newVertsbuf) and its length in *outCount, or null (and 0)
// when nothing of the face is on the screen or it does not fit the work buffers.
TLVertex **ClipPoly(TLVertex **list, int n, int *outCount);
// Fills a convex polygon running anticlockwise on the screen; list[0] must be a
// vertex of smallest y. Pixels outside the frame are never written.
void RenderPolygonSub(TLVertex **list, int n, unsigned short color565);
// Fills one affine texture-mapped triangle (either orientation) from a 256 x 256
// RGB565 texture; coordinates wrap every 256 texels.
void RenderTriangleSub(const TLVertex *a, const TLVertex *b, const TLVertex *c,
                       const unsigned short *texture);

// Sorts zSortBuf[0..count-1] by key (unsigned, ascending, stable) into zSorted
// with a four-pass least-significant-byte radix sort.
void ZSortRadix(unsigned count);

#ifdef __cplusplus
}
#endif

#endif
