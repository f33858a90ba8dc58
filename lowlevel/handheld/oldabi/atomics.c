/* GCC's out-of-line atomic operations for ARMv4T, which has no exclusive
   loads and stores: every such operation of this process runs under one
   lock taken with SWP (the one indivisible read-and-write the ARM920T has).
   They make the operations indivisible between the threads of this process,
   not against the second core, which never takes this lock. No kernel
   helper is used (Linux 2.4 has none). */
#include <stdbool.h>

static volatile unsigned s_lock = 0;

static void Lock(void)
{
    unsigned old;
    do {
        __asm__ __volatile__("swp %0, %1, [%2]" : "=&r"(old) : "r"(1u), "r"(&s_lock) : "memory");
    } while (old != 0);
}

static void Unlock(void)
{
    __asm__ __volatile__("" ::: "memory");
    s_lock = 0;
}

#define ORV_FETCH_OP(name, op)                                                                                         \
    unsigned __atomic_fetch_##name##_4(volatile void *p, unsigned v, int order)                                       \
    {                                                                                                                  \
        (void)order;                                                                                                   \
        volatile unsigned *w = (volatile unsigned *)p;                                                                 \
        Lock();                                                                                                        \
        const unsigned old = *w;                                                                                       \
        *w = op;                                                                                                       \
        Unlock();                                                                                                      \
        return old;                                                                                                    \
    }                                                                                                                  \
    unsigned __sync_fetch_and_##name##_4(volatile void *p, unsigned v)                                                \
    {                                                                                                                  \
        return __atomic_fetch_##name##_4(p, v, 5);                                                                     \
    }

ORV_FETCH_OP(add, old + v)
ORV_FETCH_OP(sub, old - v)
ORV_FETCH_OP(and, old & v)
ORV_FETCH_OP(or, old | v)
ORV_FETCH_OP(xor, old ^ v)

unsigned __atomic_exchange_4(volatile void *p, unsigned v, int order)
{
    (void)order;
    volatile unsigned *w = (volatile unsigned *)p;
    Lock();
    const unsigned old = *w;
    *w = v;
    Unlock();
    return old;
}

bool __atomic_compare_exchange_4(volatile void *p, void *expected, unsigned desired, bool weak, int success,
                                 int failure)
{
    (void)weak;
    (void)success;
    (void)failure;
    volatile unsigned *w = (volatile unsigned *)p;
    unsigned *e = (unsigned *)expected;
    Lock();
    const unsigned old = *w;
    const bool equal = old == *e;
    if (equal)
        *w = desired;
    Unlock();
    if (!equal)
        *e = old;
    return equal;
}

unsigned __sync_val_compare_and_swap_4(volatile void *p, unsigned expected, unsigned desired)
{
    unsigned e = expected;
    __atomic_compare_exchange_4(p, &e, desired, false, 5, 5);
    return e;
}
