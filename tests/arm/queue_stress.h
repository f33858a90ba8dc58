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

#endif
