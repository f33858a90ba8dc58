// Sharing words between two threads of this machine (the desktop, the
// simulated handheld and the tests): C++ atomics on the shared words.
#include "zol_coproc_sync.h"

#include <thread>

namespace {

// The shared words are plain unsigned words of a memory block that both
// threads see; every access to them here is atomic.
unsigned *Plain(volatile unsigned *word) { return const_cast<unsigned *>(word); }

} // namespace

void ZOL_CP_Lock(volatile unsigned *word)
{
    while (__atomic_exchange_n(Plain(word), 1u, __ATOMIC_ACQUIRE) != 0)
        while (__atomic_load_n(Plain(word), __ATOMIC_RELAXED) != 0)
            std::this_thread::yield();
}

void ZOL_CP_Unlock(volatile unsigned *word) { __atomic_store_n(Plain(word), 0u, __ATOMIC_RELEASE); }

unsigned ZOL_CP_ChangeCount(volatile unsigned *lock, volatile unsigned *count, int delta)
{
    ZOL_CP_Lock(lock);
    // Others read the count without the lock (ZOL_CP_Observe): the store is atomic too.
    const unsigned n = __atomic_load_n(Plain(count), __ATOMIC_RELAXED) + (unsigned)delta;
    __atomic_store_n(Plain(count), n, __ATOMIC_RELEASE);
    ZOL_CP_Unlock(lock);
    return n;
}

void ZOL_CP_Publish(volatile unsigned *word, unsigned value) { __atomic_store_n(Plain(word), value, __ATOMIC_RELEASE); }

unsigned ZOL_CP_Observe(volatile unsigned *word) { return __atomic_load_n(Plain(word), __ATOMIC_ACQUIRE); }
