# Cross build of the handheld programs for ARM Linux (make gpe).
# ORV_ARM_PREFIX names the compiler: arm-linux-gnueabi- (Debian's, the current
# ARM EABI) by default; a handheld toolchain for the original firmware's older
# ABI is chosen by passing its prefix instead.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ORV_ARM_PREFIX "arm-linux-gnueabi-" CACHE STRING "Prefix of the ARM Linux cross compiler")
set(CMAKE_C_COMPILER ${ORV_ARM_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${ORV_ARM_PREFIX}g++)
# Our code in the ARMv4T instruction set of the handheld's ARM920T, soft float.
set(CMAKE_C_FLAGS_INIT "-march=armv4t -marm -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -marm -mfloat-abi=soft")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Build-time generators (assets) run as the native build's own copies
# (ORV_HOST_TOOLS, the native build folder); other ARM programs under qemu.
set(ORV_HOST_TOOLS "" CACHE PATH "Native build folder holding the asset generators")
if(ORV_HOST_TOOLS)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/host_tool.sh ${ORV_HOST_TOOLS})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
