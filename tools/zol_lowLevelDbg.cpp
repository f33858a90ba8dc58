// Debug text console (first cut: text is accepted and not drawn yet).
#include "zol_lowLevelDbg.h"

const unsigned char g_uc_ZOL_DBG_CHARSET[2048] = {0};

int ZOL_DbgClrScr(int, int) { return 0; }
int ZOL_DbgColor(int, int) { return 0; }
int ZOL_DbgGotoXY(int, int) { return 0; }
int ZOL_DbgPrint(const char *, ...) { return 0; }
int ZOL_DbgDrawScr(unsigned, int) { return 0; }
