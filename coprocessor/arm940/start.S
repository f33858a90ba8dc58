@ Start of the second core's program (ARM940T, ARMv4T), linked at address 0.
@ Reset and every exception enter the start routine at 0x20; it sets the
@ stack below 1 MB, turns the caches and the protection unit off and
@ invalidates both caches (after reset they hold whatever they held), sets
@ the protection unit (region 0: all memory, cached and buffered; region 1:
@ the first 8 KB of the coprocessor memory at 0x100000, uncached, for the
@ queue, its lock, the done flag and the parameters), turns the unit and both
@ caches on with asynchronous clocking and enters the consumer loop.
        .syntax unified
        .arm
        .section .vectors, "ax"
        .global _start
_start:
        mov     pc, #0x20       @ reset
        mov     pc, #0x20       @ undefined instruction
        mov     pc, #0x20       @ software interrupt
        mov     pc, #0x20       @ prefetch abort
        mov     pc, #0x20       @ data abort
        mov     pc, #0x20       @ reserved
        mov     pc, #0x20       @ IRQ
        mov     pc, #0x20       @ FIQ

        .global ZOL_Arm940T_Start
ZOL_Arm940T_Start:              @ at 0x20
        ldr     sp, =0xFFFFC
        @ Caches and protection unit off while they are set up.
        mrc     p15, 0, r0, c1, c0, 0
        bic     r0, r0, #0x1000 @ instruction cache
        bic     r0, r0, #0x5    @ data cache, protection unit
        mcr     p15, 0, r0, c1, c0, 0
        @ Invalidate both caches (nothing written back) and drain the write buffer.
        mov     r0, #0
        mcr     p15, 0, r0, c7, c5, 0
        mcr     p15, 0, r0, c7, c6, 0
        mcr     p15, 0, r0, c7, c10, 4
        @ Region 0: base 0, 4 GB (size field 31), enabled.
        mov     r0, #(31 << 1) | 1
        mcr     p15, 0, r0, c6, c0, 0
        mcr     p15, 0, r0, c6, c0, 1
        @ Region 1: base 0x100000, 8 KB (size field 12), enabled; it takes precedence.
        ldr     r0, =0x100000 | (12 << 1) | 1
        mcr     p15, 0, r0, c6, c1, 0
        mcr     p15, 0, r0, c6, c1, 1
        @ Region 0 cacheable (data and instructions) and bufferable; region 1 neither.
        mov     r0, #1
        mcr     p15, 0, r0, c2, c0, 0
        mcr     p15, 0, r0, c2, c0, 1
        mcr     p15, 0, r0, c3, c0, 0
        @ Full access to regions 0 and 1.
        mov     r0, #0xF
        mcr     p15, 0, r0, c5, c0, 0
        mcr     p15, 0, r0, c5, c0, 1
        @ Protection unit, data cache, instruction cache; asynchronous clocking.
        mrc     p15, 0, r0, c1, c0, 0
        ldr     r1, =0xC0001005
        orr     r0, r0, r1
        mcr     p15, 0, r0, c1, c0, 0
        bl      ZOL_Arm940T_Consumer
1:      b       1b
        .ltorg
