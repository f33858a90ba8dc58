// Procedural torus mesh (ring around the y axis, tube of four-sided faces).
#ifndef TORUS_H
#define TORUS_H

#include "Mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills every field of mesh: (rings + 1) x (sides + 1) vertices (the seam
// vertices are doubled so the texture wraps once around the tube and once
// along the ring), rings x sides four-sided faces with their planes.
// tubeRadius and ringRadius are in model units; texture is a 256 x 256 RGB565 image.
// With sides or rings below 1, or more vertices than 16-bit indices reach,
// the mesh is left empty.
void CreateTorus(Mesh *mesh, float tubeRadius, float ringRadius, int sides, int rings,
                 const unsigned short *texture);

#ifdef __cplusplus
}
#endif

#endif
