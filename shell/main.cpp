// Entry point of the desktop program.
#include "zol_shell.h"

int main(int argc, char **argv) { return ZOL_DemoMain(argc, argv); }
