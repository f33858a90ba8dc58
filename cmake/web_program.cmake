# The browser program (make web): TheOrvalith.js (the loader), TheOrvalith.wasm
# and the page, index.html, in the build folder. It is the desktop program on
# the browser's platform layer (lowlevel/web/): emscripten's SDL for the
# canvas, keys, mouse and sound; the second core's commands run in the main
# thread at the end of each frame; videos are not recorded there.
set(ORV_WEB_DIR ${CMAKE_SOURCE_DIR}/lowlevel/web)
set(ORV_WEB_SOURCES ${ORV_DESKTOP_SOURCES})
list(FILTER ORV_WEB_SOURCES EXCLUDE REGEX "/zol_dualcoreThread\\.cpp$|/zol_lowLevelWinSoundOutputs\\.cpp$|/zol_lowLevelWinVideo\\.cpp$")
find_path(ORV_WEB_SDL_INCLUDE SDL.h PATH_SUFFIXES SDL REQUIRED)

add_executable(TheOrvalith_web ${ORV_WEB_DIR}/main_web.cpp ${ORV_WEB_SOURCES} $<TARGET_OBJECTS:orvalith_engine>
               ${ORV_ASSET_OBJECTS} ${CMAKE_SOURCE_DIR}/lowlevel/desktop/platform_sdlevents.cpp
               ${ORV_WEB_DIR}/platform_web.cpp ${ORV_WEB_DIR}/zol_dualcoreInline.cpp
               ${ORV_WEB_DIR}/zol_webSoundOutputs.cpp ${ORV_WEB_DIR}/zol_webVideo.cpp)
set_target_properties(TheOrvalith_web PROPERTIES OUTPUT_NAME TheOrvalith SUFFIX ".js")
target_include_directories(orvalith_engine PUBLIC ${ORV_WEB_SDL_INCLUDE})
target_include_directories(TheOrvalith_web PRIVATE ${CMAKE_SOURCE_DIR}/lowlevel/desktop)
target_compile_options(TheOrvalith_web PRIVATE ${ORV_WARNINGS})
target_link_libraries(TheOrvalith_web PRIVATE orvalith_engine)
# Asyncify lets the frame loop wait for the display inside the program; only
# the functions on a direct path to such a wait (the platform layer's waits,
# ASYNCIFY_IMPORTS) are rewritten for it.
target_link_options(TheOrvalith_web PRIVATE -O2 -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 -sALLOW_MEMORY_GROWTH=1
                    "-sASYNCIFY_IMPORTS=WebWaitForDisplay,WebWaitMs,WebAskYesNo"
                    -sEXIT_RUNTIME=1 -sENVIRONMENT=web "SHELL:--pre-js ${ORV_WEB_DIR}/settings.js"
                    "SHELL:--pre-js ${ORV_WEB_DIR}/resume.js")
set_property(TARGET TheOrvalith_web APPEND PROPERTY LINK_DEPENDS ${ORV_WEB_DIR}/settings.js ${ORV_WEB_DIR}/resume.js)
# The page beside the program.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${ORV_WEB_DIR}/index.html ${CMAKE_BINARY_DIR}/index.html
  DEPENDS ${ORV_WEB_DIR}/index.html)
add_custom_target(orv_web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html)
