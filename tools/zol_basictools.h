// Shared helpers: fixed-point sine and cosine, config.txt, debug output,
// memory and bit-block copies, a stable merge sort and a small random generator.
#ifndef ZOL_BASICTOOLS_H
#define ZOL_BASICTOOLS_H

#ifdef __cplusplus
extern "C" {
#endif

// 4096 steps per turn; value = 32768 + 32768 * sine, so 1..65535 (32768 is 0).
extern int g_ZOL_SIN[4096];
extern int g_ZOL_COS[4096];

// State of ZOL_Rand, 17 at program start and never reset.
extern unsigned ulRandomSeed;

// Builds both tables; a non-null pointer also receives a copy of that table's 4096 values.
void ZOL_PreCalc_SinCos(int *sinCopy, int *cosCopy);

// amplitude * sin(2*pi * angle / period), rounded (amplitude 0..32767; angle and
// period in any unit). The Fast forms skip the rounding.
int _intsin(int amplitude, int angle, int period);
int _intcos(int amplitude, int angle, int period);
int _intsinFast(int amplitude, int angle, int period);
int _intcosFast(int amplitude, int angle, int period);
// Cosine scaled to -1024..1023.
int _intcosFast1024(int angle, int period);

// Reads "config.txt" (whatever name is passed) and returns its SPEED value
// (processor clock in MHz), or 0 when there is no file or no key.
int ZOL_ParseConfig(const char *name);

// Prints a formatted message on the debug console, renders the console into
// the frame at the given video offset (see ZOL_DbgDrawScr) and presents it.
int ZOL_OUTPUT_DEBUG(unsigned flags, unsigned videoOffset, const char *format, ...);

// Word copies and fills: only bytes AND NOT 3 bytes are handled, 32 bits at a time.
// Note the source-first order of the transfer.
void ZOL_MEMORY_XFER_32BIT_FUNC(const void *source, void *destination, unsigned bytes);
void ZOL_FAST_MEMSET(void *destination, unsigned value, unsigned bytes);
// Reads one byte of every 32-byte cache line in [from, to) (nothing outside
// it). The handheld's data cache takes lines in on reads only: a line read
// first takes the stores that follow at once, where a line not in the cache
// sends every store to memory. For spans about to be written.
static inline void ZOL_TouchLines(const void *from, const void *to)
{
    const volatile unsigned char *p = (const volatile unsigned char *)from;
    const volatile unsigned char *end = (const volatile unsigned char *)to;
    while (p < end) {
        (void)*p;
        p = (const volatile unsigned char *)(((unsigned long)p | 31ul) + 1ul);
    }
}

// Copies as ZOL_MEMORY_XFER_32BIT_FUNC, then sets each source word copied to
// value (a finished frame is shown and its buffer cleared in one pass).
void ZOL_MEMORY_XFER_REFILL_32BIT_FUNC(void *source, void *destination, unsigned bytes, unsigned value);
// Byte-exact copy and fill at any alignment (ascending, no overlap handling).
void ZOL_MEMCPY(void *destination, const void *source, unsigned bytes);
void ZOL_MEMSET(void *destination, unsigned char value, unsigned bytes);

// Copies a rectangle of bits (bits counted from the least significant bit of each
// byte). Source rows are (width + 7) / 8 bytes; destination row r starts at bit
// dstBitOffset + r * dstPitchBits from the destination pointer.
void ZOL_BLKMEMCPY(unsigned char *destination, unsigned dstBitOffset, unsigned dstPitchBits,
                   const unsigned char *source, unsigned widthBits, unsigned height);
// The same, sending even source rows to evenDestination and odd rows to
// oddDestination, each with its own running row position (field images).
void ZOL_BLKMEMCPY_INTERLACE(unsigned char *evenDestination, unsigned char *oddDestination, unsigned dstBitOffset,
                             unsigned dstPitchBits, const unsigned char *source, unsigned widthBits,
                             unsigned height);

// Returns > 0 when a belongs after b.
typedef int (*ZOL_SortCompareFunc)(const void *a, const void *b);
// Stable merge sort in place.
int ZOL_Sort(void *base, int count, int elementSize, ZOL_SortCompareFunc compare);
// The same order without extra memory (slow); ZOL_Sort falls back on it when
// it cannot allocate its index arrays.
void ZOL_SortInPlace(void *base, int count, int elementSize, ZOL_SortCompareFunc compare);

// Next pseudo-random value, 0..65534.
int ZOL_Rand(void);

#ifdef __cplusplus
}
#endif

#endif
