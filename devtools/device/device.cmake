# The model of the handheld for the real TheOrvalith.gpe (see the README):
# the bus plugin for qemu-arm, built as position-independent code from the
# simulated controller's own sources (its register core, frame decoder and
# the desktop compositor under it), the shim that places the second core's
# emulator on the image, and the program that runs the handheld programs
# under the cover.
#
# The two plugins run inside qemu, which carries no sanitizer runtime: they
# are built without the sanitizers of `make asan` and `make tsan` (the same
# sources are checked under them in the simulator's tests).
set(ORV_DEVICE_DIR ${CMAKE_SOURCE_DIR}/devtools/device)
get_target_property(ORV_SIM_DISPLAY_SOURCES orvalith_gp2xsim_display SOURCES)
get_target_property(ORV_SIM_DISPLAY_DEFS orvalith_gp2xsim_display COMPILE_DEFINITIONS)
add_library(device_bus MODULE ${ORV_DEVICE_DIR}/device_bus.cpp ${ORV_DEVICE_DIR}/device_core.cpp
  ${ORV_SIM_DISPLAY_SOURCES} ${ORV_HANDHELD_DIR}/sim/zol_lowLevelGP2XSimThread.cpp
  ${CMAKE_SOURCE_DIR}/lowlevel/zol_lowLevelCommon.cpp ${CMAKE_SOURCE_DIR}/tools/zol_file.cpp
  ${CMAKE_SOURCE_DIR}/shell/zol_settings.cpp
  ${CMAKE_SOURCE_DIR}/coprocessor/main940t.cpp ${CMAKE_SOURCE_DIR}/coprocessor/sync/sync_host.cpp)
set_target_properties(device_bus PROPERTIES PREFIX "" POSITION_INDEPENDENT_CODE ON COMPILE_OPTIONS "" LINK_OPTIONS ""
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_compile_definitions(device_bus PRIVATE ${ORV_SIM_DISPLAY_DEFS})
# Only what the plugin reaches is linked: the colour helpers' file also holds
# functions over the backend's setters, which the plugin has no use for.
target_compile_options(device_bus PRIVATE ${ORV_WARNINGS} -ffunction-sections -fdata-sections)
target_link_options(device_bus PRIVATE -Wl,--gc-sections)
target_include_directories(device_bus PRIVATE ${ORV_DEVICE_DIR} ${ORV_DESKTOP_DIR} ${ORV_HANDHELD_DIR}
  ${ORV_HANDHELD_DIR}/sim ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/lowlevel ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/shell
  ${CMAKE_SOURCE_DIR}/coprocessor ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(device_bus PRIVATE ${ORV_THREADS})

# Moves qemu-system-arm's view of the image to the second core's memory.
add_library(device_shift MODULE ${ORV_DEVICE_DIR}/device_shift.c)
set_target_properties(device_shift PROPERTIES PREFIX "" COMPILE_OPTIONS "" LINK_OPTIONS "" C_VISIBILITY_PRESET hidden)
target_compile_options(device_shift PRIVATE ${ORV_WARNINGS})
target_link_libraries(device_shift PRIVATE ${CMAKE_DL_LIBS})

add_executable(orvalith_device ${ORV_DEVICE_DIR}/orvalith_device.cpp ${ORV_DEVICE_DIR}/device_core.cpp)
target_compile_options(orvalith_device PRIVATE ${ORV_WARNINGS})
target_include_directories(orvalith_device PRIVATE ${ORV_DEVICE_DIR} ${ORV_HANDHELD_DIR} ${CMAKE_SOURCE_DIR}/coprocessor)
