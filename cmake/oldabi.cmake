# The handheld programs' system layer (lowlevel/handheld/oldabi/): process entry, newlib's
# hooks and the old ABI's system calls; a second thread for the simulator's
# ARM build only. After linking, a program's ELF header gets the flags of the
# old ABI (no EABI version), as the firmware's own programs have.
set(ORV_OLDABI_DIR ${CMAKE_SOURCE_DIR}/lowlevel/handheld/oldabi)
enable_language(ASM)
add_library(orv_oldabi OBJECT ${ORV_OLDABI_DIR}/start.S ${ORV_OLDABI_DIR}/syscalls.c
            ${ORV_OLDABI_DIR}/atomics.c)
target_include_directories(orv_oldabi PRIVATE ${ORV_OLDABI_DIR})
target_compile_options(orv_oldabi PRIVATE $<$<COMPILE_LANGUAGE:C>:${ORV_WARNINGS}> -ffunction-sections)
add_library(orv_oldabi_thread OBJECT ${ORV_OLDABI_DIR}/thread.S ${ORV_OLDABI_DIR}/thread.c)
target_include_directories(orv_oldabi_thread PRIVATE ${ORV_OLDABI_DIR} ${CMAKE_SOURCE_DIR}/lowlevel/handheld/sim)
target_compile_options(orv_oldabi_thread PRIVATE $<$<COMPILE_LANGUAGE:C>:${ORV_WARNINGS}>)
foreach(src start.S thread.S)
  set_source_files_properties(${ORV_OLDABI_DIR}/${src} PROPERTIES INCLUDE_DIRECTORIES ${ORV_OLDABI_DIR}
                              COMPILE_OPTIONS "-Wa,-I${ORV_OLDABI_DIR}")
endforeach()

# Every program of this build runs on the system layer (static libraries
# made from here on carry its objects too; a program takes them from its own
# link line first).
link_libraries(orv_oldabi)

# orv_gp2x_program(target): a handheld program: clears the EABI version in
# its ELF header (e_flags, 4 bytes at offset 36).
function(orv_gp2x_program target)
  # Unused system calls and functions stay out of the program.
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND sh -c "printf '\\000\\000\\000\\000' | dd of=\"$1\" bs=1 seek=36 count=4 conv=notrunc status=none" sh
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# A check of the system layer itself, run under qemu-arm by the tests.
add_executable(oldabi_check ${CMAKE_SOURCE_DIR}/tests/gp2x/oldabi_check.c)
target_include_directories(oldabi_check PRIVATE ${ORV_OLDABI_DIR})
orv_gp2x_program(oldabi_check)

# The main core's side of the command queue stress against a second core in
# qemu-system-arm (tests/arm), run under qemu-arm by the tests.
add_executable(queue_producer ${CMAKE_SOURCE_DIR}/tests/arm/queue_producer.cpp
               ${CMAKE_SOURCE_DIR}/coprocessor/sync/order_arm920.cpp)
target_include_directories(queue_producer PRIVATE ${CMAKE_SOURCE_DIR}/coprocessor)
orv_gp2x_program(queue_producer)
