@ Process entry and system calls for the handheld's Linux 2.4 (the old ARM
@ ABI, ARMv4T code).
    .arm
    .text
    .include "syscall.inc"

@ The kernel leaves argc at the stack pointer, then the argument pointers, a
@ null, the environment pointers and a null.
    .global _start
    .type _start, %function
_start:
    mov fp, #0
    mov lr, #0
    ldr r0, [sp]                @ argc
    add r1, sp, #4              @ argv
    add r2, r1, r0, lsl #2
    add r2, r2, #4              @ envp: past argv's null
    bic sp, sp, #7              @ 8-byte aligned stack for the C code
    bl ORV_OldAbiStart          @ never returns
    .size _start, . - _start

@ The calls the C library's hooks make (each in a section of its own, so a
@ program carries only those it uses); the numbers are Linux 2.4's on ARM.
    ORV_SYSCALL ORV_Sys_exit, 1
    ORV_SYSCALL ORV_Sys_read, 3
    ORV_SYSCALL ORV_Sys_write, 4
    ORV_SYSCALL ORV_Sys_open, 5
    ORV_SYSCALL ORV_Sys_close, 6
    ORV_SYSCALL ORV_Sys_unlink, 10
    ORV_SYSCALL ORV_Sys_execve, 11
    ORV_SYSCALL ORV_Sys_chdir, 12
    ORV_SYSCALL ORV_Sys_lseek, 19
    ORV_SYSCALL ORV_Sys_getpid, 20
    ORV_SYSCALL ORV_Sys_kill, 37
    ORV_SYSCALL ORV_Sys_rename, 38
    ORV_SYSCALL ORV_Sys_brk, 45
    ORV_SYSCALL ORV_Sys_ioctl, 54
    ORV_SYSCALL ORV_Sys_umask, 60
    ORV_SYSCALL ORV_Sys_gettimeofday, 78
    ORV_SYSCALL ORV_Sys_munmap, 91
    ORV_SYSCALL ORV_Sys_fchmod, 94
    ORV_SYSCALL ORV_Sys_stat, 106
    ORV_SYSCALL ORV_Sys_fstat, 108
    ORV_SYSCALL ORV_Sys_fsync, 118
    ORV_SYSCALL ORV_Sys_nanosleep, 162
    ORV_SYSCALL ORV_Sys_mmap2, 192
