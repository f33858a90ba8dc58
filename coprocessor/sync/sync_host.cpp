// Sharing words between two threads of this machine (the desktop, the
// simulated handheld and the tests): C++ atomics on the shared words, release
// to publish, acquire to observe.
#include "zol_coproc_sync.h"

namespace {

// The shared words are plain unsigned words of a memory block that both
// threads see; publishing and observing them here is atomic.
unsigned *Plain(volatile unsigned *word) { return const_cast<unsigned *>(word); }

} // namespace

void ZOL_CP_Publish(volatile unsigned *word, unsigned value) { __atomic_store_n(Plain(word), value, __ATOMIC_RELEASE); }

unsigned ZOL_CP_Observe(volatile unsigned *word) { return __atomic_load_n(Plain(word), __ATOMIC_ACQUIRE); }
