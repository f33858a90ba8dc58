// How the two cores share words of the coprocessor memory: the lock both
// take around every change of the queue count, and the publishing of a word
// (the done flag) after everything written before it.
//
// One interface, a backend per processor chosen at link time:
//   sync/sync_host.cpp     this machine (desktop, simulator, tests): C++ atomics;
//   sync/sync_swp.cpp      both ARM cores of the handheld: the lock on the ARMv4T
//                          SWP instruction (no atomics library, no kernel helper);
//   sync/order_arm920.cpp  the handheld's main core: publishing and observing;
//   arm940/consumer.cpp    the handheld's second core: publishing and observing.
//
// Freestanding C (no includes), as C or C++.
#ifndef ZOL_COPROC_SYNC_H
#define ZOL_COPROC_SYNC_H

#ifdef __cplusplus
extern "C" {
#endif

// Takes the lock in word (0 free, 1 taken), spinning while the other side
// holds it. Reads and writes after it happen after the lock is taken.
void ZOL_CP_Lock(volatile unsigned *word);
// Releases the lock after every read and write before it.
void ZOL_CP_Unlock(volatile unsigned *word);
// One change of a count that both cores change: under the lock, count +=
// delta. Returns the new count.
unsigned ZOL_CP_ChangeCount(volatile unsigned *lock, volatile unsigned *count, int delta);
// Stores value into word once everything this core wrote before is visible
// to the other core.
void ZOL_CP_Publish(volatile unsigned *word, unsigned value);
// Loads word; what the other core published before the value seen is
// visible to the loads that follow (on the second core, cached inputs are
// made fresh by its consumer loop before each command).
unsigned ZOL_CP_Observe(volatile unsigned *word);

#ifdef __cplusplus
}
#endif

#endif
