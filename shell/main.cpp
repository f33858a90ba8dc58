// Entry point of the desktop and handheld programs (the browser's is
// lowlevel/web/main_web.cpp).
#include <stdlib.h>

#include "zol_shell.h"

int main(int argc, char **argv) { exit(ZOL_DemoMain(argc, argv)); }
