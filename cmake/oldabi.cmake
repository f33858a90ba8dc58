# The handheld programs' system layer (oldabi/): process entry, newlib's
# hooks and the old ABI's system calls; a second thread for the simulator's
# ARM build only. After linking, a program's ELF header gets the flags of the
# old ABI (no EABI version), as the firmware's own programs have.
enable_language(ASM)
add_library(orv_oldabi OBJECT ${CMAKE_SOURCE_DIR}/oldabi/start.S ${CMAKE_SOURCE_DIR}/oldabi/syscalls.c
            ${CMAKE_SOURCE_DIR}/oldabi/atomics.c)
target_include_directories(orv_oldabi PRIVATE ${CMAKE_SOURCE_DIR}/oldabi)
target_compile_options(orv_oldabi PRIVATE $<$<COMPILE_LANGUAGE:C>:${ORV_WARNINGS}> -ffunction-sections)
add_library(orv_oldabi_thread OBJECT ${CMAKE_SOURCE_DIR}/oldabi/thread.S ${CMAKE_SOURCE_DIR}/oldabi/thread.c)
target_include_directories(orv_oldabi_thread PRIVATE ${CMAKE_SOURCE_DIR}/oldabi ${CMAKE_SOURCE_DIR}/lowlevel)
target_compile_options(orv_oldabi_thread PRIVATE $<$<COMPILE_LANGUAGE:C>:${ORV_WARNINGS}>)
foreach(src start.S thread.S)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/oldabi/${src} PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/oldabi
                              COMPILE_OPTIONS "-Wa,-I${CMAKE_SOURCE_DIR}/oldabi")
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
target_include_directories(oldabi_check PRIVATE ${CMAKE_SOURCE_DIR}/oldabi)
orv_gp2x_program(oldabi_check)
