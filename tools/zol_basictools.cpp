// Shared helpers (first cut).
#include "zol_basictools.h"

int g_ZOL_SIN[4096];
int g_ZOL_COS[4096];

void ZOL_PreCalc_SinCos(int *, int *) {}
int _intsin(int, int, int) { return 0; }
int _intcos(int, int, int) { return 0; }
int _intsinFast(int, int, int) { return 0; }
int _intcosFast(int, int, int) { return 0; }
int _intcosFast1024(int, int) { return 0; }
int ZOL_ParseConfig(const char *) { return 0; }
