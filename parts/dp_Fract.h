// Demo part: fractal maps. Self-similar curves drawn as thick shaded ribbons
// into a 256 x 256 byte map that wraps at its edges, shown tiled and
// scrolling over the 16-bit frame through a small colour table. The first
// half redraws three bending curves from their start every frame; the second
// half lets four curves wander on and leave permanent trails.
#ifndef DP_FRACT_H
#define DP_FRACT_H

#ifdef __cplusplus
extern "C" {
#endif

int ZOL_DP_Fract_Reset(void);
int ZOL_DP_Fract_Init(unsigned mode);
int ZOL_DP_Fract_Paint(unsigned elapsed, unsigned duration, unsigned mode);

// ---- Inner steps ---------------------------------------------------------------------------
// One first-half curve from its start point (*x, *y, 8 fraction bits; read,
// not changed): 'steps' steps of two map pixels, bent by 'increment' and
// 'multiplier' and by t. The unused arguments keep the second-half list.
void DrawCustomMap2(int steps, int halfWidth, int valueStep, int base, int increment, int f5, int f6,
                    int multiplier, int f8, int f9, int *x, int *y, int *f12, int *f13, unsigned t);
// Continues one second-half curve by 'steps' steps of one map pixel and
// stores its position, heading and bend accumulator back.
void DrawCustomMap(int steps, int halfWidth, int valueStep, int base, int ampA, int offA, int perA, int ampB,
                   int offB, int perB, int *x, int *y, int *heading, int *accumulator);
// Builds the map palette (bands faded towards the flat colour 0x00RRGGBB by
// weight e, 0..255) and writes the map scrolled and tiled over the RGB565 frame.
void RenderMapOpt(unsigned t, unsigned short *dst, int width, int height, unsigned flat, int e);

// ---- Module state ----------------------------------------------------------------------------
// The map: cell (column c, row r) at r * 256 + c; 0 is empty.
extern unsigned char g_ucMap[65536];
// Curve records. Second half: fields 10..13 (x, y, heading, accumulator)
// run on for the whole program.
extern int g_fract1[4][14];
extern int g_fract2[3][14];
extern int g_bFractFirstPaint;
// The t of the previous Paint (trail speed), and 1 once the map has been
// cleared at the half of a run (never re-armed).
extern unsigned s_PrevAbsTime;
extern int s_ClearMapMiddlePart;

#ifdef __cplusplus
}
#endif

#endif
