# Build of the browser program (make web) with emscripten: WebAssembly, the
# SDL 1.2 API on the page's canvas and Web Audio (emscripten's own).
# EMSCRIPTEN_ROOT: where Debian's emscripten package keeps its toolchain.
set(EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "emscripten's folder")
# Build-time generators (assets) are the native build's own programs
# (ORV_HOST_TOOLS, the native build folder); none is compiled here.
set(ORV_HOST_TOOLS "" CACHE PATH "Native build folder holding the asset generators")
include(${EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
