// What the two sides of the queue stress share: the commands they pass (a
// sequence the consumer can check word by word) and, where the two sides are
// two emulators on one file, the control words beside the mailbox.
// Freestanding (no includes), for the hosted and the bare-metal side.
#ifndef QUEUE_STRESS_H
#define QUEUE_STRESS_H

// The i-th command: distinct from the ones a slot held before.
static inline unsigned StressCommand(unsigned i) { return i * 2654435761u + 0x9E3779B9u; }

// Word indices in the coprocessor memory, after the mailbox's parameters.
#define STRESS_READY 1100u    // producer: the header is set up
#define STRESS_STOP 1101u     // producer: everything sent has been processed, stop
#define STRESS_ALIVE 1102u    // consumer: running
#define STRESS_TAKEN 1103u    // consumer: commands taken
#define STRESS_WRONG 1104u    // consumer: commands that were not the expected one
#define STRESS_FINISHED 1105u // consumer: STRESS_TAKEN and STRESS_WRONG are final
#define STRESS_MODE 1106u     // producer: 0 the queue, 1 the old lock on a count both change
#define STRESS_CHANGES 1107u  // producer: changes each side makes in mode 1
#define STRESS_LOCK 1108u     // mode 1: the lock word (0 free, 1 taken)
#define STRESS_COUNT 1109u    // mode 1: the count, +1 by the producer, -1 by the consumer
#define STRESS_REACHED_P 1110u // mode 1: the producer has made STRESS_CHANGES changes (it goes on
#define STRESS_REACHED_C 1111u //         until the other has too: the two overlap); the consumer's
#define STRESS_MADE_C 1112u    // mode 1: changes the consumer made in all

// The protocol the cores once used: count changed under a lock taken with
// SWP (an indivisible swap only where the bus locks the transfer for both).
static inline unsigned StressSwap(volatile unsigned *word, unsigned value)
{
    unsigned old;
    __asm__ volatile("swp %0, %2, [%1]" : "=&r"(old) : "r"(word), "r"(value) : "memory");
    return old;
}

static inline void StressLockedChange(volatile unsigned *lock, volatile unsigned *count, int delta)
{
    while (StressSwap(lock, 1) != 0)
        while (*lock != 0) {
        }
    *count = *count + (unsigned)delta;
    __asm__ volatile("" ::: "memory");
    *lock = 0;
}

#endif
