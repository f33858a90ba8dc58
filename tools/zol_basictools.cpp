// Shared helpers: sine tables, config.txt, debug output, memory and bit-block
// copies, merge sort and random numbers.
#include "zol_basictools.h"

#include <ctype.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zol_lowLevelDbg.h"
#include "zol_lowlevel.h"
#include "zol_system.h"

int g_ZOL_SIN[4096];
int g_ZOL_COS[4096];
unsigned ulRandomSeed = 17;

// ---- Sine and cosine ------------------------------------------------------------------------

void ZOL_PreCalc_SinCos(int *sinCopy, int *cosCopy)
{
    // One quadrant, mirrored. The mirrors use 2047 - i and 4095 - i so the
    // peak (65535) covers 1023/1024 and the trough (1) 3071/3072: every value
    // fits in 16 unsigned bits.
    for (int i = 0; i < 1024; i++) {
        int v = (int)(sin(i * 6.28318530718 / 4096) * 32768.0);
        g_ZOL_SIN[i] = 32768 + v;
        g_ZOL_SIN[2047 - i] = 32768 + v;
        g_ZOL_SIN[2048 + i] = 32768 - v;
        g_ZOL_SIN[4095 - i] = 32768 - v;
    }
    for (int k = 0; k < 4096; k++)
        g_ZOL_COS[k] = g_ZOL_SIN[(k + 1024) & 4095];
    if (sinCopy)
        memcpy(sinCopy, g_ZOL_SIN, sizeof g_ZOL_SIN);
    if (cosCopy)
        memcpy(cosCopy, g_ZOL_COS, sizeof g_ZOL_COS);
}

// Table index of angle/period in 32-bit arithmetic: (angle << 12) and the
// rounding term wrap like the machine word, then a truncating signed division.
// A zero period gives index 0 instead of a division fault.
static inline int TableIndex(int angle, int period, int rounding)
{
    if (period == 0)
        return 0;
    unsigned num = ((unsigned)angle << 12) + (rounding ? (unsigned)(period >> 1) : 0u);
    if (period != -1) // the 32-bit division cannot overflow
        return ((int)num / period) & 4095;
    long long q = (long long)(int)num / (long long)period;
    return (int)(unsigned)q & 4095;
}

static inline int Scale(int amplitude, int value, unsigned rounding)
{
    unsigned p = 2u * (unsigned)amplitude * (unsigned)value + rounding;
    return (int)(p >> 16) - amplitude;
}

int _intsin(int amplitude, int angle, int period)
{
    return Scale(amplitude, g_ZOL_SIN[TableIndex(angle, period, 1)], 0x8000u);
}

int _intcos(int amplitude, int angle, int period)
{
    return Scale(amplitude, g_ZOL_COS[TableIndex(angle, period, 1)], 0x8000u);
}

int _intsinFast(int amplitude, int angle, int period)
{
    return Scale(amplitude, g_ZOL_SIN[TableIndex(angle, period, 0)], 0);
}

int _intcosFast(int amplitude, int angle, int period)
{
    return Scale(amplitude, g_ZOL_COS[TableIndex(angle, period, 0)], 0);
}

int _intcosFast1024(int angle, int period) { return (g_ZOL_COS[TableIndex(angle, period, 0)] >> 5) - 1024; }

// ---- config.txt --------------------------------------------------------------------------------

static int IsLineEnd(unsigned char c) { return c == '\n' || c == '\r'; }

// config.txt is read up to 64 KB, far more than any real file: the one key
// fits in a line, and a huge file, a device or a pipe of that name must not
// hold up start-up. A longer file is read that far, with a line that says so.
// Anything but a regular file is ignored.
static const long kConfigReadLimit = 64 * 1024;

// Reads up to `limit` bytes; -1 when the file goes on past them.
static long ReadUpTo(int fd, unsigned char *data, long limit)
{
    long length = 0;
    for (;;) {
        unsigned char extra;
        ssize_t n = length < limit ? read(fd, data + length, (size_t)(limit - length)) : read(fd, &extra, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return length;
        if (length == limit)
            return -1;
        length += n;
    }
}

int ZOL_ParseConfig(const char *name)
{
    (void)name; // the file is always config.txt in the working directory
    // Non-blocking, so that opening a pipe of that name returns at once.
    int fd = open("config.txt", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        printf("config.txt is not a regular file; ignored.\n");
        close(fd);
        return 0;
    }
    unsigned char *data = (unsigned char *)malloc(kConfigReadLimit);
    if (!data) {
        printf("config.txt could not be read (out of memory); ignored.\n");
        close(fd);
        return 0;
    }
    long length = ReadUpTo(fd, data, kConfigReadLimit);
    close(fd);
    if (length < 0) {
        printf("config.txt is longer than %ld bytes; only its first %ld bytes are read.\n", kConfigReadLimit,
               kConfigReadLimit);
        length = kConfigReadLimit;
    }

    int value = 0;
    long i = 0;
    while (i < length - 5) {
        if (data[i] == '#') {
            while (i < length && !IsLineEnd(data[i]))
                i++;
            i++;
        } else if (toupper(data[i]) == 'S' && toupper(data[i + 1]) == 'P' && toupper(data[i + 2]) == 'E' &&
                   toupper(data[i + 3]) == 'E' && toupper(data[i + 4]) == 'D') {
            value = 0;
            while (i < length && !IsLineEnd(data[i])) {
                unsigned char c = data[i];
                if (c >= '0' && c <= '9') {
                    int digit = c - '0';
                    // A long run of digits saturates rather than overflowing.
                    value = (value > (INT_MAX - digit) / 10) ? INT_MAX : value * 10 + digit;
                }
                i++;
            }
            i++;
        } else {
            i++;
        }
    }
    free(data);
    return value;
}

// ---- Debug output ------------------------------------------------------------------------------

int ZOL_OUTPUT_DEBUG(unsigned flags, unsigned videoOffset, const char *format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ZOL_DbgPrint("%s", text);
    ZOL_DbgDrawScr(flags, (int)videoOffset);
    ZOL_Sys_ShowFrame();
    return 0;
}

// ---- Memory copies and fills -------------------------------------------------------------------

typedef unsigned __attribute__((may_alias)) ZOL_Word;

// ZOL_MEMORY_XFER_32BIT_FUNC and ZOL_FAST_MEMSET: tools/wordcopy/ (one per processor).

void ZOL_MEMCPY(void *destination, const void *source, unsigned bytes)
{
    unsigned char *d = (unsigned char *)destination;
    const unsigned char *s = (const unsigned char *)source;
    if ((((size_t)d ^ (size_t)s) & 3) != 0) {
        while (bytes--)
            *d++ = *s++;
        return;
    }
    while (bytes && ((size_t)d & 3)) {
        *d++ = *s++;
        bytes--;
    }
    ZOL_Word *dw = (ZOL_Word *)d;
    const ZOL_Word *sw = (const ZOL_Word *)s;
    for (unsigned n = bytes >> 2; n; n--)
        *dw++ = *sw++;
    d = (unsigned char *)dw;
    s = (const unsigned char *)sw;
    for (bytes &= 3; bytes; bytes--)
        *d++ = *s++;
}

void ZOL_MEMSET(void *destination, unsigned char value, unsigned bytes)
{
    unsigned char *d = (unsigned char *)destination;
    while (bytes && ((size_t)d & 3)) {
        *d++ = value;
        bytes--;
    }
    unsigned word = value * 0x01010101u;
    ZOL_Word *dw = (ZOL_Word *)d;
    for (unsigned n = bytes >> 2; n; n--)
        *dw++ = word;
    d = (unsigned char *)dw;
    for (bytes &= 3; bytes; bytes--)
        *d++ = value;
}

// ---- Bit-block copies ---------------------------------------------------------------------------

// One row: widthBits bits from the start of src to bit dstBit of dst.
static void CopyBitRow(unsigned char *dst, unsigned dstBit, const unsigned char *src, unsigned widthBits)
{
    unsigned b = 0;
    unsigned d = dstBit;
    while (b < widthBits) {
        unsigned bs = b & 7;
        unsigned ds = d & 7;
        if (bs == 0 && ds == 0 && widthBits - b >= 8) {
            dst[d >> 3] = src[b >> 3];
            b += 8;
            d += 8;
            continue;
        }
        unsigned n = 8 - bs;
        if (widthBits - b < n)
            n = widthBits - b;
        if (8 - ds < n)
            n = 8 - ds;
        unsigned mask = ((0xFFu >> (8 - n)) << ds) & 0xFFu;
        unsigned bits = ((unsigned)(src[b >> 3] >> bs) << ds) & mask;
        dst[d >> 3] = (unsigned char)((dst[d >> 3] & ~mask) | bits);
        b += n;
        d += n;
    }
}

void ZOL_BLKMEMCPY(unsigned char *destination, unsigned dstBitOffset, unsigned dstPitchBits,
                   const unsigned char *source, unsigned widthBits, unsigned height)
{
    unsigned srcPitch = (widthBits + 7) / 8;
    unsigned row = dstBitOffset;
    for (unsigned r = 0; r < height; r++) {
        CopyBitRow(destination, row, source + r * srcPitch, widthBits);
        row += dstPitchBits;
    }
}

void ZOL_BLKMEMCPY_INTERLACE(unsigned char *evenDestination, unsigned char *oddDestination, unsigned dstBitOffset,
                             unsigned dstPitchBits, const unsigned char *source, unsigned widthBits,
                             unsigned height)
{
    unsigned srcPitch = (widthBits + 7) / 8;
    unsigned rowEven = dstBitOffset;
    unsigned rowOdd = dstBitOffset;
    for (unsigned r = 0; r < height; r++) {
        if (r & 1) {
            CopyBitRow(oddDestination, rowOdd, source + r * srcPitch, widthBits);
            rowOdd += dstPitchBits;
        } else {
            CopyBitRow(evenDestination, rowEven, source + r * srcPitch, widthBits);
            rowEven += dstPitchBits;
        }
    }
}

// ---- Stable merge sort --------------------------------------------------------------------------

// A stable insertion sort by swapping neighbours: no memory, slow but correct.
void ZOL_SortInPlace(void *base, int count, int elementSize, ZOL_SortCompareFunc compare)
{
    unsigned char *data = (unsigned char *)base;
    const size_t size = elementSize > 0 ? (size_t)elementSize : 0;
    for (int i = 1; i < count && size; i++)
        for (int j = i; j > 0; j--) {
            unsigned char *x = data + (size_t)(j - 1) * size, *y = x + size;
            if (compare(x, y) <= 0)
                break;
            for (size_t k = 0; k < size; k++) {
                unsigned char t = x[k];
                x[k] = y[k];
                y[k] = t;
            }
        }
}

int ZOL_Sort(void *base, int count, int elementSize, ZOL_SortCompareFunc compare)
{
    if (count < 2 || elementSize <= 0)
        return 0;
    unsigned char *data = (unsigned char *)base;
    const size_t size = (size_t)elementSize;
    int *a = (int *)malloc((size_t)count * sizeof(int));
    int *b = (int *)malloc((size_t)count * sizeof(int));
    unsigned char *sorted = (unsigned char *)malloc((size_t)count * size);
    if (!a || !b || !sorted) {
        free(a);
        free(b);
        free(sorted);
        ZOL_SortInPlace(base, count, elementSize, compare);
        return 0;
    }

    // Pairs first.
    int j = 0;
    for (; j + 1 < count; j += 2) {
        if (compare(data + (size_t)j * size, data + (size_t)(j + 1) * size) > 0) {
            a[j] = j + 1;
            a[j + 1] = j;
        } else {
            a[j] = j;
            a[j + 1] = j + 1;
        }
    }
    if (j < count)
        a[j] = j;

    // Then runs of 2, 4, 8, ... merged back and forth between the two arrays.
    int *from = a;
    int *to = b;
    for (int w = 2; w < count; w *= 2) {
        int i = 0;
        for (; i + w < count; i += 2 * w) {
            int l = i, lEnd = i + w;
            int r = i + w, rEnd = i + 2 * w < count ? i + 2 * w : count;
            int o = i;
            while (l < lEnd && r < rEnd) {
                if (compare(data + (size_t)from[l] * size, data + (size_t)from[r] * size) > 0)
                    to[o++] = from[r++];
                else
                    to[o++] = from[l++];
            }
            while (l < lEnd)
                to[o++] = from[l++];
            while (r < rEnd)
                to[o++] = from[r++];
        }
        for (; i < count; i++)
            to[i] = from[i];
        int *t = from;
        from = to;
        to = t;
    }

    for (int i = 0; i < count; i++)
        memcpy(sorted + (size_t)i * size, data + (size_t)from[i] * size, size);
    free(a);
    free(b);
    memcpy(data, sorted, (size_t)count * size);
    free(sorted);
    return 0;
}

// ---- Random numbers -----------------------------------------------------------------------------

int ZOL_Rand(void)
{
    ulRandomSeed *= 1173u;
    return (int)(ulRandomSeed % 65535u);
}
