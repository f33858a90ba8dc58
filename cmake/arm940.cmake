# The second core's program: bare-metal ARMv4T code for the ARM940T, built
# with the bare-metal ARM compiler from coprocessor/arm940 (start routine,
# consumer loop), the dispatcher the desktop's thread also runs
# (coprocessor/main940t.cpp), linked at address 0 and turned into raw bytes:
# ${ORV_ARM940_BIN}. Nothing is built where that compiler is missing.
set(ORV_ARM940_PREFIX "arm-none-eabi-" CACHE STRING "Prefix of the bare-metal ARM compiler")
find_program(ORV_ARM940_CXX ${ORV_ARM940_PREFIX}g++)
find_program(ORV_ARM940_OBJCOPY ${ORV_ARM940_PREFIX}objcopy)
set(ORV_ARM940_BIN "")
if(ORV_ARM940_CXX AND ORV_ARM940_OBJCOPY)
  set(dir ${CMAKE_BINARY_DIR}/arm940)
  set(ORV_ARM940_BIN ${dir}/arm940.bin)
  set(flags -mcpu=arm940t -marm -O2 -ffreestanding -fno-exceptions -fno-rtti -nostdlib -Wall
            -I${CMAKE_SOURCE_DIR}/coprocessor)
  set(sources ${CMAKE_SOURCE_DIR}/coprocessor/arm940/start.S ${CMAKE_SOURCE_DIR}/coprocessor/arm940/consumer.cpp
              ${CMAKE_SOURCE_DIR}/coprocessor/main940t.cpp)
  add_custom_command(OUTPUT ${ORV_ARM940_BIN} ${dir}/arm940.elf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${ORV_ARM940_CXX} ${flags} -T ${CMAKE_SOURCE_DIR}/coprocessor/arm940/arm940.ld ${sources} -lgcc
            -o ${dir}/arm940.elf
    COMMAND ${ORV_ARM940_OBJCOPY} -O binary ${dir}/arm940.elf ${ORV_ARM940_BIN}
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/coprocessor/arm940/arm940.ld ${CMAKE_SOURCE_DIR}/coprocessor/zol_coproc_layout.h
            ${CMAKE_SOURCE_DIR}/coprocessor/zol_coproc_sync.h
    COMMENT "Building the second core's program")
  add_custom_target(arm940 ALL DEPENDS ${ORV_ARM940_BIN})
endif()
