# Build of the browser program (make web) with emscripten: WebAssembly, the
# SDL 1.2 API on the page's canvas and Web Audio (emscripten's own).
# EMSCRIPTEN_ROOT: where Debian's emscripten package keeps its toolchain.
set(EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "emscripten's folder")
# Build-time generators (assets) run as the native build's own copies
# (ORV_HOST_TOOLS, the native build folder), not under node.
set(ORV_HOST_TOOLS "" CACHE PATH "Native build folder holding the asset generators")
if(ORV_HOST_TOOLS)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/host_tool.sh ${ORV_HOST_TOOLS})
endif()
include(${EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
