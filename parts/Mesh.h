// Indexed meshes for the software polygon renderer: vertex, transformed-vertex
// and plane records, the mesh record and its buffer allocators.
#ifndef MESH_H
#define MESH_H

#ifdef __cplusplus
extern "C" {
#endif

// Source vertex: position in model units x 64, unit normal = 4096, texture
// coordinates in texels x 1024.
typedef struct Vertex {
    int x, y, z;
    int nx, ny, nz;
    int u, v;
} Vertex;

// Vertex after the vertex stage: screen position in pixels x 16, view-space
// depth (model units x 16) and this frame's texture coordinates.
typedef struct TLVertex {
    int x, y, z;
    int u, v;
} TLVertex;

// Face plane: unit normal (4096) and plane constant (model units x 64 x 4096).
typedef struct Plane {
    int nx, ny, nz, d;
} Plane;

// The index buffer is a sequence of faces, each its vertex count followed by
// that many vertex indices; faces are numbered in buffer order and that number
// indexes planes. texture is a 256 x 256 RGB565 image (index = v x 256 + u).
typedef struct Mesh {
    const Vertex *vb;
    TLVertex *tlvb;
    const unsigned short *ib;
    unsigned numVertices;
    unsigned numIndices;
    const unsigned short *texture;
    Plane *planes;
    unsigned numPlanes;
} Mesh;

// Allocates vb (count Vertex, zeroed) and tlvb (count TLVertex) and sets numVertices.
// On allocation failure both pointers are null and numVertices is 0.
void CreateVertexBuffer(Mesh *mesh, unsigned count);
// Allocates ib (count zeroed 16-bit entries) and sets numIndices (0 on failure).
void CreateIndexBuffer(Mesh *mesh, unsigned count);
// Allocates count planes and fills one per face of ib from its first three
// vertices. Faces beyond count are not stored; a face that is degenerate
// (collinear vertices, fewer than 3 entries, indices outside vb) gets a zero plane.
void CreatePlaneBuffer(Mesh *mesh, unsigned count);

#ifdef __cplusplus
}
#endif

#endif
