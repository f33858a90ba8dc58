// The main core's side of the command queue against a second core in
// another emulator: a handheld program (ARMv4T, the firmware's old ABI, run
// under qemu-arm -cpu ti925t) that maps FILE, the other emulator's memory
// from physical address 0, and plays the main core on the mailbox at file
// offset 0x100000 with the main core's own ordering (sync/order_arm920.cpp).
// tests/arm/queue_consumer_bare.cpp takes the commands on the other side.
//
//   queue_producer FILE COMMANDS
//
// Prints
//   producer commands=C changes=2C lost=L wrong=W seconds=S
// (a change: one command sent, or one taken) and ends with status 0 only when
// every command arrived, in order, and the queue is empty.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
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
    const unsigned commands = argc == 3 ? (unsigned)strtoul(argv[2], 0, 10) : 0;
    if (commands == 0) {
        printf("usage: queue_producer FILE COMMANDS\n");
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
    ZOL_CP_Publish(&mem[STRESS_READY], 1);
    while (!ZOL_CP_Observe(&mem[STRESS_ALIVE]))
        GiveWay();

    const double start = Seconds();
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
