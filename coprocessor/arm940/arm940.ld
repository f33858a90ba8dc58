/* The second core's program: linked at its address 0 (physical 0x3000000),
   vectors first; everything below the stack at 1 MB. */
ENTRY(_start)
SECTIONS
{
    . = 0;
    .text : { KEEP(*(.vectors)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .bss : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) }
    ASSERT(. < 0xF0000, "the program must leave room for the stack below 1 MB")
}
