// Two threads change one count many times, the way the handheld's two cores
// change the queue count: one adds 1, the other subtracts 1. Built for ARMv4T
// and run under qemu-arm, whose guest threads run on threads of this machine.
//
//   lock_stress rounds changes
//
// For each pattern, every round starts the count at 0; each thread makes at
// least `changes` changes and keeps going until the other has made as many,
// so the two always overlap. A lost change shows as a final count other than
// (additions - subtractions). Prints one line per pattern:
//   <pattern> rounds=R changes=C lost=L lossy_rounds=N
// lock: both sides through ZOL_CP_ChangeCount (the SWP lock);
// old:  one side an atomic fetch-add, the other a plain load, subtract, store.
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

#include "zol_coproc_layout.h"

namespace {

unsigned s_mem[ZOL_CP_QUEUE_HEADER + ZOL_CPQ_WORDS];
volatile unsigned *const s_lock = &s_mem[ZOL_CP_QUEUE_LOCK];
volatile unsigned *const s_count = &s_mem[ZOL_CP_QUEUE_HEADER + ZOL_CPQ_COUNT];

enum Pattern { LOCK, OLD };
Pattern s_pattern;
unsigned s_changes;
volatile int s_started[2], s_reached[2];
unsigned s_made[2];

void *Side(void *arg)
{
    const int me = (int)(long)arg, other = 1 - me;
    s_started[me] = 1;
    while (!s_started[other]) {
    }
    unsigned made = 0;
    for (;;) {
        for (int i = 0; i < 256; i++) {
            if (s_pattern == LOCK)
                ZOL_CP_ChangeCount(s_lock, s_count, me == 0 ? 1 : -1);
            else if (me == 0)
                __atomic_fetch_add(s_count, 1u, __ATOMIC_ACQ_REL);
            else
                *s_count = *s_count - 1;
        }
        made += 256;
        if (made >= s_changes)
            s_reached[me] = 1;
        if (s_reached[0] && s_reached[1])
            break;
    }
    s_made[me] = made;
    return 0;
}

void Run(Pattern pattern, const char *name, int rounds)
{
    unsigned long long lost = 0;
    int lossy = 0;
    for (int r = 0; r < rounds; r++) {
        s_pattern = pattern;
        *s_lock = 0;
        *s_count = 0;
        s_started[0] = s_started[1] = s_reached[0] = s_reached[1] = 0;
        pthread_t t[2];
        for (long i = 0; i < 2; i++)
            if (pthread_create(&t[i], 0, Side, (void *)i) != 0) {
                printf("cannot start a thread\n");
                exit(2);
            }
        pthread_join(t[0], 0);
        pthread_join(t[1], 0);
        const int off = (int)(*s_count - (s_made[0] - s_made[1]));
        if (off != 0) {
            lost += (unsigned)(off < 0 ? -off : off);
            lossy++;
        }
    }
    printf("%s rounds=%d changes=%u lost=%llu lossy_rounds=%d\n", name, rounds, s_changes, lost, lossy);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? atoi(argv[1]) : 0;
    s_changes = argc > 2 ? (unsigned)atoi(argv[2]) : 0;
    if (rounds <= 0 || s_changes == 0) {
        printf("usage: lock_stress rounds changes\n");
        return 2;
    }
    Run(LOCK, "lock", rounds);
    Run(OLD, "old", rounds);
    return 0;
}
