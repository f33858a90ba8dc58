// Entry point of the browser program. The page's sound keeps emscripten's
// runtime alive, and a plain exit() would leave it so, without telling the
// page (Module.onExit); the end is forced instead.
#include <emscripten.h>

#include "zol_shell.h"

int main(int argc, char **argv) { emscripten_force_exit(ZOL_DemoMain(argc, argv)); }
