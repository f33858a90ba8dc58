// The command queue between the two cores under stress, on ARMv4T under
// qemu-arm: the main core's ordering (sync/order_arm920.cpp), no atomics
// library, no kernel helper. Two threads of this process (qemu-arm runs guest
// threads on threads of this machine): one sends COMMANDS commands through the
// queue, the other takes them and checks each; then the pattern the cores once
// used on a count both changed (an atomic fetch-add on one side, a plain load,
// subtract, store on the other), which loses changes under the same stress.
//
//   queue_stress ROUNDS COMMANDS
//
// Prints one line per pattern:
//   queue rounds=R commands=C lost=L wrong=W
//   old rounds=R changes=C lost=L lossy_rounds=N
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>

#include "queue_stress.h"
#include "zol_coproc_layout.h"

namespace {

unsigned s_mem[ZOL_CP_UNCACHED_WORDS];
volatile unsigned *const s_h = &s_mem[ZOL_CP_QUEUE_HEADER];
volatile unsigned *const s_array = &s_mem[ZOL_CP_QUEUE_ARRAY];
unsigned s_commands;
volatile int s_started[2];
unsigned s_taken, s_wrong;

void ResetQueue(volatile unsigned *h)
{
    for (unsigned i = 0; i < ZOL_CPQ_WORDS; i++)
        h[i] = 0;
    h[ZOL_CPQ_CAPACITY] = ZOL_CP_QUEUE_CAPACITY;
}

void Meet(int me)
{
    s_started[me] = 1;
    while (!s_started[1 - me]) {
    }
}

void *Producer(void *)
{
    Meet(0);
    // A side that must wait gives way: the other has work.
    for (unsigned i = 0; i < s_commands; i++)
        while (!ZOL_CP_QueuePut(s_h, s_array, StressCommand(i)))
            sched_yield();
    return 0;
}

void *Consumer(void *)
{
    Meet(1);
    unsigned taken = 0, wrong = 0;
    while (taken < s_commands) {
        unsigned command;
        if (!ZOL_CP_QueueTake(s_h, s_array, &command)) {
            sched_yield();
            continue;
        }
        wrong += command != StressCommand(taken);
        taken++;
        ZOL_CP_QueueFinish(s_h);
    }
    s_taken = taken;
    s_wrong = wrong;
    return 0;
}

// The old pattern on one count: each side makes at least `changes` changes
// and keeps going until the other has made as many, so the two overlap.
volatile unsigned s_count;
volatile int s_reached[2];
unsigned s_made[2];

void *OldSide(void *arg)
{
    const int me = (int)(long)arg;
    Meet(me);
    unsigned made = 0;
    for (;;) {
        for (int i = 0; i < 256; i++) {
            if (me == 0)
                __atomic_fetch_add(&s_count, 1u, __ATOMIC_ACQ_REL);
            else
                s_count = s_count - 1;
        }
        made += 256;
        if (made >= s_commands)
            s_reached[me] = 1;
        if (s_reached[0] && s_reached[1])
            break;
    }
    s_made[me] = made;
    return 0;
}

void Both(void *(*first)(void *), void *(*second)(void *))
{
    s_started[0] = s_started[1] = 0;
    pthread_t t[2];
    if (pthread_create(&t[0], 0, first, (void *)0L) != 0 || pthread_create(&t[1], 0, second, (void *)1L) != 0) {
        printf("cannot start a thread\n");
        exit(2);
    }
    pthread_join(t[0], 0);
    pthread_join(t[1], 0);
}

int Threads(int rounds)
{
    unsigned long long lost = 0, wrong = 0;
    for (int r = 0; r < rounds; r++) {
        ResetQueue(s_h);
        Both(Producer, Consumer);
        // Lost: sent but never taken, or taken and not counted processed.
        lost += (s_commands - s_taken) + (s_h[ZOL_CPQ_SENT] - s_h[ZOL_CPQ_PROCESSED]);
        wrong += s_wrong;
    }
    printf("queue rounds=%d commands=%u lost=%llu wrong=%llu\n", rounds, s_commands, lost, wrong);

    unsigned long long oldLost = 0;
    int lossy = 0;
    for (int r = 0; r < rounds; r++) {
        s_count = 0;
        s_reached[0] = s_reached[1] = 0;
        Both(OldSide, OldSide);
        const int off = (int)(s_count - (s_made[0] - s_made[1]));
        if (off != 0) {
            oldLost += (unsigned)(off < 0 ? -off : off);
            lossy++;
        }
    }
    printf("old rounds=%d changes=%u lost=%llu lossy_rounds=%d\n", rounds, s_commands, oldLost, lossy);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? atoi(argv[1]) : 0;
    s_commands = argc > 2 ? (unsigned)atoi(argv[2]) : 0;
    if (rounds <= 0 || s_commands == 0) {
        printf("usage: queue_stress ROUNDS COMMANDS\n");
        return 2;
    }
    return Threads(rounds);
}
