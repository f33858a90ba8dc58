// Shared helpers: fixed-point sine and cosine, config.txt, debug output,
// memory and bit-block copies, a stable merge sort and a small random generator.
#ifndef ZOL_BASICTOOLS_H
#define ZOL_BASICTOOLS_H

#ifdef __cplusplus
extern "C" {
#endif

extern int g_ZOL_SIN[4096];
extern int g_ZOL_COS[4096];

void ZOL_PreCalc_SinCos(int *sinCopy, int *cosCopy);
int _intsin(int amplitude, int angle, int period);
int _intcos(int amplitude, int angle, int period);
int _intsinFast(int amplitude, int angle, int period);
int _intcosFast(int amplitude, int angle, int period);
int _intcosFast1024(int angle, int period);
int ZOL_ParseConfig(const char *name);

#ifdef __cplusplus
}
#endif

#endif
