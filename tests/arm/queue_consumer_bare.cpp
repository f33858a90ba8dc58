// The second core's side of the queue stress (tests/arm/queue_stress.cpp,
// producer mode), bare metal on an ARMv4T core under qemu-system-arm: linked
// at address 0, the coprocessor memory at 0x100000 as on the handheld's second
// core. It takes every command through the queue, checks each against the
// sequence, reports beside the mailbox and ends the emulator through
// semihosting. Shares words with the other side through plain loads and
// stores (sync/order_arm920.cpp): the emulator has no caches to clean. When
// the producer asks for the old lock instead (queue_producer ... swp), it
// changes the shared count under that lock.
#include "queue_stress.h"
#include "zol_coproc_layout.h"

__asm__(".section .vectors, \"ax\"\n"
        ".global _start\n"
        "_start:\n"
        "    ldr sp, =0xFFFFC\n"
        "    bl QueueConsumer\n"
        "    mov r0, #0x18\n" // report exception: application exit
        "    ldr r1, =0x20026\n"
        "    svc 0x123456\n"
        "1:  b 1b\n"
        "    .ltorg\n"
        ".text\n");

extern "C" void QueueConsumer(void)
{
    volatile unsigned *mem = (volatile unsigned *)0x100000;
    volatile unsigned *h = mem + ZOL_CP_QUEUE_HEADER;
    while (!ZOL_CP_Observe(&mem[STRESS_READY])) {
    }
    ZOL_CP_Publish(&mem[STRESS_ALIVE], 1);
    if (mem[STRESS_MODE] == 1) {
        unsigned made = 0;
        while (!ZOL_CP_Observe(&mem[STRESS_REACHED_P]) || made < mem[STRESS_CHANGES]) {
            StressLockedChange(&mem[STRESS_LOCK], &mem[STRESS_COUNT], -1);
            if (++made == mem[STRESS_CHANGES])
                ZOL_CP_Publish(&mem[STRESS_REACHED_C], 1);
        }
        mem[STRESS_MADE_C] = made;
        ZOL_CP_Publish(&mem[STRESS_FINISHED], 1);
        return;
    }
    const volatile unsigned *array = (const volatile unsigned *)h[ZOL_CPQ_CONSUMER_ARRAY];
    unsigned taken = 0, wrong = 0;
    for (;;) {
        unsigned command;
        if (ZOL_CP_QueueTake(h, array, &command)) {
            wrong += command != StressCommand(taken);
            taken++;
            ZOL_CP_QueueFinish(h);
        } else if (ZOL_CP_Observe(&mem[STRESS_STOP])) {
            break;
        }
    }
    mem[STRESS_TAKEN] = taken;
    mem[STRESS_WRONG] = wrong;
    ZOL_CP_Publish(&mem[STRESS_FINISHED], 1);
}
