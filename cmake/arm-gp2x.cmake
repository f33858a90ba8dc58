# Cross build of the handheld programs (make gpe) for the GP2X's firmware:
# Linux 2.4 with the old ARM ABI on an ARM920T (ARMv4T). The bare-metal ARM
# compiler with newlib and libstdc++ (their default libraries are plain
# ARMv4T ARM code) over our own system layer, lowlevel/handheld/oldabi/ (cmake/oldabi.cmake):
# static programs whose system calls are "swi 0x900000 + n".
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ORV_GP2X_PREFIX "arm-none-eabi-" CACHE STRING "Prefix of the bare-metal ARM compiler")
set(CMAKE_C_COMPILER ${ORV_GP2X_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${ORV_GP2X_PREFIX}g++)
set(CMAKE_ASM_COMPILER ${ORV_GP2X_PREFIX}gcc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# The ARM920T's instruction set, ARM code only, soft float; the system
# layer's headers (sys/mman.h, sys/ioctl.h, sys/soundcard.h) beside newlib's,
# and newlib's POSIX and GNU declarations with the timers and sched_yield
# the layer provides.
set(ORV_GP2X_FLAGS "-mcpu=arm920t -marm -mfloat-abi=soft -isystem ${CMAKE_CURRENT_LIST_DIR}/../lowlevel/handheld/oldabi/include -D_GNU_SOURCE -D_POSIX_TIMERS=1 -D_POSIX_MONOTONIC_CLOCK=200112L -D_POSIX_PRIORITY_SCHEDULING=1")
set(CMAKE_C_FLAGS_INIT "${ORV_GP2X_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${ORV_GP2X_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-mcpu=arm920t -marm")
# Static; newlib's bare-metal start-up (crt0) is replaced by ours.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -specs=${CMAKE_CURRENT_LIST_DIR}/../lowlevel/handheld/oldabi/oldabi.specs")
# Build-time generators (assets) are the native build's own programs
# (ORV_HOST_TOOLS, the native build folder); none is compiled for ARM.
set(ORV_HOST_TOOLS "" CACHE PATH "Native build folder holding the asset generators")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
