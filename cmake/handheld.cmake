# ---- The handheld program over the simulated display controller ----------------------------------
# The handheld backend (zol_lowLevelGP2X*) reaches the hardware only through
# zol_lowLevelGP2XHw.h; TheOrvalith_sim links it to the simulated controller,
# which draws its frames with the desktop compositor, OSD/SPU decoders and
# blitter (compiled again under other names, so that the handheld's own
# functions of the same names stay the ones the program calls) from the same
# display state, and writes them with the desktop's capture writer.
set(ORV_HANDHELD_DIR ${CMAKE_SOURCE_DIR}/lowlevel/handheld)
set(ORV_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/lowlevel/desktop)
# The backend itself, compiled once for both programs of the ARM build.
add_library(orvalith_gp2x_backend OBJECT ${ORV_HANDHELD_DIR}/zol_lowLevelGP2X.cpp ${ORV_HANDHELD_DIR}/zol_lowLevelGP2XDisplay.cpp
            ${ORV_HANDHELD_DIR}/zol_lowLevelGP2XSystem.cpp)
target_include_directories(orvalith_gp2x_backend PRIVATE ${ORV_HANDHELD_DIR})
target_compile_options(orvalith_gp2x_backend PRIVATE ${ORV_WARNINGS})
target_link_libraries(orvalith_gp2x_backend PUBLIC orvalith_engine)
set(ORV_GP2X_BACKEND $<TARGET_OBJECTS:orvalith_gp2x_backend>)
add_library(orvalith_gp2xsim_display OBJECT
  ${ORV_DESKTOP_DIR}/zol_lowLevelWinRender.cpp ${ORV_DESKTOP_DIR}/zol_lowLevelWinOSD.cpp ${ORV_DESKTOP_DIR}/zol_lowLevelWinBlit.cpp
  ${ORV_DESKTOP_DIR}/zol_lowLevelWinState.cpp ${ORV_DESKTOP_DIR}/zol_lowLevelWinCapture.cpp
  ${ORV_HANDHELD_DIR}/sim/zol_lowLevelGP2XSimDisplay.cpp ${ORV_HANDHELD_DIR}/sim/zol_lowLevelGP2XHwSim.cpp)
target_include_directories(orvalith_gp2xsim_display PRIVATE ${ORV_DESKTOP_DIR} ${ORV_HANDHELD_DIR} ${ORV_HANDHELD_DIR}/sim)
# The simulated second core's thread: std::thread here, a clone in the ARM build.
if(CMAKE_CROSSCOMPILING)
  set(ORV_GP2X_SIM_THREAD $<TARGET_OBJECTS:orv_oldabi_thread>)
else()
  set(ORV_GP2X_SIM_THREAD ${ORV_HANDHELD_DIR}/sim/zol_lowLevelGP2XSimThread.cpp)
endif()
target_link_libraries(orvalith_gp2xsim_display PUBLIC orvalith_engine)
target_compile_options(orvalith_gp2xsim_display PRIVATE ${ORV_WARNINGS})
target_compile_definitions(orvalith_gp2xsim_display PRIVATE
  ZOL_WriteOSDHeader=GP2XSim_DesktopWriteOSDHeader ZOL_WriteSPUBaseCmd=GP2XSim_DesktopWriteSPUBaseCmd
  ZOL_WriteSPUChangeCmd=GP2XSim_DesktopWriteSPUChangeCmd ZOL_WriteSPUHighlightInfo=GP2XSim_DesktopWriteSPUHighlightInfo
  ZOL_HwBitBlt=GP2XSim_DesktopHwBitBlt ZOL_HwBitBltSemiFix=GP2XSim_DesktopHwBitBltSemiFix
  ZOL_HwBitBltRotate=GP2XSim_DesktopHwBitBltRotate ZOL_LowLevelAPI_SoftRender=GP2XSim_DesktopSoftRender
  ZOL_LowLevelAPI_Present=GP2XSim_DesktopPresent)
add_library(orvalith_gp2xsim STATIC $<TARGET_OBJECTS:orvalith_engine> $<TARGET_OBJECTS:orvalith_gp2xsim_display>
  ${ORV_ASSET_OBJECTS} ${ORV_GP2X_BACKEND} ${ORV_GP2X_SIM_THREAD})
target_compile_options(orvalith_gp2xsim PRIVATE ${ORV_WARNINGS})
target_include_directories(orvalith_gp2xsim PUBLIC ${ORV_HANDHELD_DIR} ${ORV_HANDHELD_DIR}/sim)
target_link_libraries(orvalith_gp2xsim PUBLIC orvalith_engine)

# The second core's program as bytes inside the handheld programs.
set(ORV_GP2X_PROGRAM_OBJECTS "")
if(ORV_ARM940_BIN)
  set(out ${CMAKE_BINARY_DIR}/generated/arm940_program.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${ORV_ARM940_BIN} -DOUT=${out} -P ${CMAKE_SOURCE_DIR}/cmake/embed_program.cmake
    DEPENDS ${ORV_ARM940_BIN} ${CMAKE_SOURCE_DIR}/cmake/embed_program.cmake
    COMMENT "Embedding the second core's program")
  add_library(orvalith_arm940_program OBJECT ${out})
  set(ORV_GP2X_PROGRAM_OBJECTS $<TARGET_OBJECTS:orvalith_arm940_program>)
endif()

if(CMAKE_CROSSCOMPILING)
  # TheOrvalith.gpe: the handheld program on the real hardware-access layer.
  add_executable(TheOrvalith_gpe ${CMAKE_SOURCE_DIR}/shell/main.cpp $<TARGET_OBJECTS:orvalith_engine> ${ORV_ASSET_OBJECTS}
                 ${ORV_GP2X_BACKEND} ${ORV_HANDHELD_DIR}/zol_lowLevelGP2XHwReal.cpp ${ORV_GP2X_PROGRAM_OBJECTS})
  target_include_directories(TheOrvalith_gpe PRIVATE ${ORV_HANDHELD_DIR})
  set_target_properties(TheOrvalith_gpe PROPERTIES OUTPUT_NAME TheOrvalith SUFFIX ".gpe")
  target_link_libraries(TheOrvalith_gpe PRIVATE orvalith_engine)
  orv_gp2x_program(TheOrvalith_gpe)
  # TheOrvalith_sim.gpe: the same ARM program over the simulated controller, for tests here.
  add_executable(TheOrvalith_sim_gpe ${CMAKE_SOURCE_DIR}/shell/main.cpp ${ORV_GP2X_PROGRAM_OBJECTS})
  set_target_properties(TheOrvalith_sim_gpe PROPERTIES OUTPUT_NAME TheOrvalith_sim SUFFIX ".gpe")
  target_link_libraries(TheOrvalith_sim_gpe PRIVATE orvalith_gp2xsim)
  orv_gp2x_program(TheOrvalith_sim_gpe)
  # Link maps beside the programs: which object file each address range came
  # from (devtools/armcount reads them to tell our code from the simulator's).
  foreach(t TheOrvalith_gpe TheOrvalith_sim_gpe)
    target_link_options(${t} PRIVATE "-Wl,-Map=$<TARGET_FILE:${t}>.map")
  endforeach()
else()
  add_executable(TheOrvalith_sim ${CMAKE_SOURCE_DIR}/shell/main.cpp)
  target_link_libraries(TheOrvalith_sim PRIVATE orvalith_gp2xsim)
endif()
