// Demo part: particles.
#ifndef DP_PARTICLES_H
#define DP_PARTICLES_H

#ifdef __cplusplus
extern "C" {
#endif

// One particle of a frame, rebuilt every painted frame.
typedef struct {
    int offset; // y * W + x, in frame pixels
    int rows;   // rows left above the bottom edge, at most 8
    int depth;  // sort key: deeper particles are drawn first
    unsigned char colour;
} ZOL_Particle;

// The particle shape: 8 rows of {start column, length}. Nothing fills it, so
// particles leave no pixel until a shape is put here.
extern int g_sprdef[8][2];
extern int g_bParticlesFirstPaint;

int ZOL_DP_Particles_Reset(void);
int ZOL_DP_Particles_Init(unsigned mode);
int ZOL_DP_Particles_Paint(unsigned elapsed, unsigned duration, unsigned mode);

// Sort order of particles: ascending depth.
int SortSprites(const void *a, const void *b);

// The visible range [first, last) of depth-sorted particles at part time t:
// they appear over a scene's first seconds and vanish over its last three.
void ZOL_DP_Particles_VisibleRange(unsigned t, int *first, int *last);

#ifdef __cplusplus
}
#endif

#endif
