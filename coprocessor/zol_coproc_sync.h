// How the two cores share words of the coprocessor memory: publishing a word
// after everything written before it, and observing one before what is read
// after it. The command queue (zol_coproc_layout.h) and the done flag are
// built on these two alone: no word is changed by both cores.
//
// One interface, a backend per processor chosen at link time:
//   sync/sync_host.cpp     this machine (desktop, simulator, tests): C++ atomics;
//   sync/order_arm920.cpp  the handheld's main core (uncached words, program order);
//   arm940/consumer.cpp    the handheld's second core (cleans its data cache first).
//
// Freestanding C (no includes), as C or C++.
#ifndef ZOL_COPROC_SYNC_H
#define ZOL_COPROC_SYNC_H

#ifdef __cplusplus
extern "C" {
#endif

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
