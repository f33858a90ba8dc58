// Demo part: 3D logo scenes. A flat-shaded spiral disc breathes and turns over
// a blue background under a slowly circling light; in front of it five scenes
// of ten seconds follow each other: an environment-mapped torus, the three
// groups' names as texture-mapped lettering over black backing meshes, and a
// flat-shaded spiked ball.
#ifndef DP_3DPART_H
#define DP_3DPART_H

#include "Matrix.h"
#include "Mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

int ZOLKALMETH_DP_3DPart_Reset(void);
int ZOLKALMETH_DP_3DPart_Init(unsigned mode);
int ZOLKALMETH_DP_3DPart_Paint(unsigned elapsed, unsigned duration, unsigned mode);

// Builds the torus, every stored mesh's planes and the logos' texture.
void AAinit(void);
// Draws the whole frame for part time t into the render target.
void loop(unsigned t);
// One logo scene at scene time t (0..9999): the backing mesh in black, the logo over it.
void DoLogo(unsigned t, Mesh *logo, Mesh *back);

// ---- Part state ----------------------------------------------------------------------
// 0 after Init or Reset; the first Paint sets up the RGB layer and the frame size.
extern int g_b3DPartFirstPaint;
extern Transform cam;       // the camera: 300 units in front of the scene
extern FixedMatrix view;    // rebuilt from cam every frame
extern Transform spiraltf;  // the background spiral
extern Transform transform; // the foreground object of the current scene
extern FixedMatrix matrix;  // its own matrix, without the camera

// ---- Meshes and textures -------------------------------------------------------------
// Generated at Init.
extern Mesh torus;
// Built-in (generated at build time by assets/scene3d); all faces are triangles.
extern Mesh spiraaltje, spikeball;
extern Mesh zol, zolback, kalmeth, kalmethback, ostrel, ostrelback;
extern const Vertex spiraaltjevb[], spikeballvb[];
extern const Vertex zolvb[], zolbackvb[], kalmethvb[], kalmethbackvb[], ostrelvb[], ostrelbackvb[];
extern const unsigned short spiraaltjeib[], spikeballib[];
extern const unsigned short zolib[], zolbackib[], kalmethib[], kalmethbackib[], ostrelib[], ostrelbackib[];
extern TLVertex spiraaltjetlvb[], spikeballtlvb[];
extern TLVertex zoltlvb[], zolbacktlvb[], kalmethtlvb[], kalmethbacktlvb[], ostreltlvb[], ostrelbacktlvb[];
// 256 x 256 RGB565 textures: the logos' gradient and the torus's environment map.
extern const unsigned short gradient256[65536];
extern const unsigned short envmaptex[65536];

#ifdef __cplusplus
}
#endif

#endif
