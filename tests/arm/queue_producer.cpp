// The main core's side of the command queue against a second core in
// another emulator: a handheld program (ARMv4T, the firmware's old ABI, run
// under qemu-arm -cpu ti925t) that maps FILE, the other emulator's memory
// from physical address 0, and plays the main core on the mailbox at file
// offset 0x100000 with the main core's own ordering (sync/order_arm920.cpp).
// tests/arm/queue_consumer_bare.cpp takes the commands on the other side.
//
//   queue_producer FILE COMMANDS
//     Prints
//       producer commands=C changes=2C lost=L wrong=W seconds=S
//     (a change: one command sent, or one taken) and ends with status 0 only
//     when every command arrived, in order, and the queue is empty.
//   queue_producer FILE CHANGES swp
//     The protocol the cores once used instead: each side changes one count
//     (+1 here, -1 there) under a lock taken with SWP, at least CHANGES times
//     and on until the other has made as many. Prints
//       swp changes=N lost=L seconds=S
//     where it ends; a lock that two sides took at once can also leave both
//     waiting for ever.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "queue_stress.h"
#include "zol_coproc_layout.h"

namespace {

// The other side has work to do: this one rests a moment.
void GiveWay()
{
    const timespec moment = {0, 1000};
    nanosleep(&moment, 0);
}

double Seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    const unsigned commands = argc == 3 || argc == 4 ? (unsigned)strtoul(argv[2], 0, 10) : 0;
    const bool swp = argc == 4 && strcmp(argv[3], "swp") == 0;
    if (commands == 0 || (argc == 4 && !swp)) {
        printf("usage: queue_producer FILE COMMANDS [swp]\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDWR);
    void *map = fd < 0 ? MAP_FAILED : mmap(0, ZOL_CP_UNCACHED_WORDS * 4, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0x100000);
    if (map == MAP_FAILED) {
        printf("cannot map %s\n", argv[1]);
        return 2;
    }
    volatile unsigned *mem = (volatile unsigned *)map;
    volatile unsigned *h = mem + ZOL_CP_QUEUE_HEADER;
    for (unsigned i = 0; i < ZOL_CPQ_WORDS; i++)
        h[i] = 0;
    h[ZOL_CPQ_CAPACITY] = ZOL_CP_QUEUE_CAPACITY;
    h[ZOL_CPQ_CONSUMER_ARRAY] = 0x100000 + 4 * ZOL_CP_QUEUE_ARRAY;
    mem[STRESS_MODE] = swp ? 1 : 0;
    mem[STRESS_CHANGES] = commands;
    mem[STRESS_LOCK] = 0;
    mem[STRESS_COUNT] = 0;
    mem[STRESS_REACHED_P] = mem[STRESS_REACHED_C] = mem[STRESS_MADE_C] = 0;
    ZOL_CP_Publish(&mem[STRESS_READY], 1);
    while (!ZOL_CP_Observe(&mem[STRESS_ALIVE]))
        GiveWay();

    const double start = Seconds();
    if (swp) {
        unsigned made = 0;
        while (!ZOL_CP_Observe(&mem[STRESS_REACHED_C]) || made < commands) {
            StressLockedChange(&mem[STRESS_LOCK], &mem[STRESS_COUNT], 1);
            if (++made == commands)
                ZOL_CP_Publish(&mem[STRESS_REACHED_P], 1);
        }
        while (!ZOL_CP_Observe(&mem[STRESS_FINISHED]))
            GiveWay();
        const unsigned other = mem[STRESS_MADE_C];
        const int off = (int)(mem[STRESS_COUNT] - (made - other));
        printf("swp changes=%llu lost=%u seconds=%.1f\n", (unsigned long long)made + other,
               (unsigned)(off < 0 ? -off : off), Seconds() - start);
        return off == 0 ? 0 : 1;
    }
    // While the queue is full the other side has work: this one gives way.
    for (unsigned i = 0; i < commands; i++)
        while (!ZOL_CP_QueuePut(h, mem + ZOL_CP_QUEUE_ARRAY, StressCommand(i)))
            GiveWay();
    while (ZOL_CP_QueueCount(h) != 0)
        GiveWay();
    const double seconds = Seconds() - start;

    ZOL_CP_Publish(&mem[STRESS_STOP], 1);
    while (!ZOL_CP_Observe(&mem[STRESS_FINISHED]))
        GiveWay();
    const unsigned taken = mem[STRESS_TAKEN], wrong = mem[STRESS_WRONG];
    const unsigned lost = (commands - taken) + (h[ZOL_CPQ_SENT] - h[ZOL_CPQ_PROCESSED]);
    printf("producer commands=%u changes=%llu lost=%u wrong=%u seconds=%.1f\n", commands, 2ull * commands, lost, wrong,
           seconds);
    return lost == 0 && wrong == 0 && h[ZOL_CPQ_COUNT] == 0 ? 0 : 1;
}
