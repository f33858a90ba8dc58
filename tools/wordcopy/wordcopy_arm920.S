@ Word copies and fills for the handheld's main core. Finished frames go to
@ video memory through these, and that memory is mapped uncached (and on a
@ stock kernel unbuffered): eight words per LDM/STM make one bus burst of
@ each block instead of eight separate accesses. Ascending, whole words only
@ (bytes AND NOT 3), as the portable versions.
        .syntax unified
        .arm
        .text

@ void ZOL_MEMORY_XFER_32BIT_FUNC(const void *source, void *destination, unsigned bytes)
        .global ZOL_MEMORY_XFER_32BIT_FUNC
        .type   ZOL_MEMORY_XFER_32BIT_FUNC, %function
        .align  2
ZOL_MEMORY_XFER_32BIT_FUNC:
        bics    r2, r2, #3
        bxeq    lr
        stmfd   sp!, {r4-r10}
        subs    r2, r2, #32
        blo     2f
1:      ldmia   r0!, {r3-r10}
        subs    r2, r2, #32
        stmia   r1!, {r3-r10}
        bhs     1b
2:      adds    r2, r2, #32
        beq     4f
3:      ldr     r3, [r0], #4
        subs    r2, r2, #4
        str     r3, [r1], #4
        bne     3b
4:      ldmfd   sp!, {r4-r10}
        bx      lr
        .size   ZOL_MEMORY_XFER_32BIT_FUNC, . - ZOL_MEMORY_XFER_32BIT_FUNC

@ void ZOL_FAST_MEMSET(void *destination, unsigned value, unsigned bytes)
        .global ZOL_FAST_MEMSET
        .type   ZOL_FAST_MEMSET, %function
        .align  2
ZOL_FAST_MEMSET:
        bics    r2, r2, #3
        bxeq    lr
        stmfd   sp!, {r4-r8}
        mov     r3, r1
        mov     r4, r1
        mov     r5, r1
        mov     r6, r1
        mov     r7, r1
        mov     r8, r1
        mov     r12, r1
        subs    r2, r2, #32
        blo     2f
1:      stmia   r0!, {r1, r3-r8, r12}
        subs    r2, r2, #32
        bhs     1b
2:      adds    r2, r2, #32
        beq     4f
3:      str     r1, [r0], #4
        subs    r2, r2, #4
        bne     3b
4:      ldmfd   sp!, {r4-r8}
        bx      lr
        .size   ZOL_FAST_MEMSET, . - ZOL_FAST_MEMSET


@ void ZOL_MEMORY_XFER_REFILL_32BIT_FUNC(void *source, void *destination, unsigned bytes, unsigned value)
@ Copies as ZOL_MEMORY_XFER_32BIT_FUNC, then stores value over each source
@ block just read, while its cache line is still in the data cache: a frame
@ drawn over a plain background is shown and cleared for the next in one pass
@ (the ARM920T's cache allocates on reads only, so a separate fill would write
@ every word to memory).
        .global ZOL_MEMORY_XFER_REFILL_32BIT_FUNC
        .type   ZOL_MEMORY_XFER_REFILL_32BIT_FUNC, %function
        .align  2
ZOL_MEMORY_XFER_REFILL_32BIT_FUNC:
        bics    r2, r2, #3
        bxeq    lr
        stmfd   sp!, {r4-r11}
        subs    r2, r2, #32
        blo     2f
1:      ldmia   r0, {r4-r11}
        subs    r2, r2, #32
        stmia   r1!, {r4-r11}
        str     r3, [r0], #4
        str     r3, [r0], #4
        str     r3, [r0], #4
        str     r3, [r0], #4
        str     r3, [r0], #4
        str     r3, [r0], #4
        str     r3, [r0], #4
        str     r3, [r0], #4
        bhs     1b
2:      adds    r2, r2, #32
        beq     4f
3:      ldr     r4, [r0]
        subs    r2, r2, #4
        str     r4, [r1], #4
        str     r3, [r0], #4
        bne     3b
4:      ldmfd   sp!, {r4-r11}
        bx      lr
        .size   ZOL_MEMORY_XFER_REFILL_32BIT_FUNC, . - ZOL_MEMORY_XFER_REFILL_32BIT_FUNC

        .section .note.GNU-stack,"",%progbits
