@ A second thread of this process for programs that run here under qemu-arm
@ (the simulated handheld's second core): clone, yield and the end of the
@ whole process, with the old ABI's system calls.
    .arm
    .text
    .include "syscall.inc"

    ORV_SYSCALL ORV_Sys_clone, 120
    ORV_SYSCALL ORV_Sys_sched_yield, 158
    ORV_SYSCALL ORV_Sys_exit_group, 248

@ int ORV_ThreadClone(unsigned flags, void *stackTop): stackTop holds the
@ body, its argument and the address of the word the thread sets to 1 when
@ the body has returned; the thread then ends without touching its stack
@ again, so the stack may be freed once that word reads 1.
    .global ORV_ThreadClone
    .type ORV_ThreadClone, %function
ORV_ThreadClone:
    stmfd sp!, {r4, r5, lr}
    swi 0x900000 + 120
    cmp r0, #0
    ldmnefd sp!, {r4, r5, lr}
    bxne lr
    @ The new thread, on its own stack.
    ldr r0, [sp, #4]
    ldr r1, [sp]
    mov lr, pc
    bx r1
    ldr r1, [sp, #8]
    mov r0, #1
    str r0, [r1]
    mov r0, #0
    swi 0x900000 + 1            @ this thread ends
    b .
    .size ORV_ThreadClone, . - ORV_ThreadClone
