// Entry point of the desktop and handheld programs (and the browser's).
#include <stdlib.h>

#include "zol_shell.h"

// exit() rather than a return: in a browser the program has waited for the
// display many times before it ends, and only an explicit exit ends it there.
int main(int argc, char **argv) { exit(ZOL_DemoMain(argc, argv)); }
