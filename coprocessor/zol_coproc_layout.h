// The mailbox between the main core and the second core: where the command
// queue, the done flag and the light-surface command's parameters lie in the
// coprocessor memory (a block of 32-bit words shared by both cores), and where
// the command finds its images and surfaces in video memory.
//
// Both sides include this header: the desktop backend, whose thread plays the
// second core, and the bare-metal program of the handheld's second core. It is
// freestanding C (no library calls) and compiles as C or C++.
#ifndef ZOL_COPROC_LAYOUT_H
#define ZOL_COPROC_LAYOUT_H

#include "zol_coproc_sync.h"

// ---- Coprocessor memory: word indices (byte offset = 4 x index) ---------------
#define ZOL_CP_MEM_BYTES 0x500000u

// Command queue: 1000 command words, then the eight-word header.
#define ZOL_CP_QUEUE_ARRAY 16u
#define ZOL_CP_QUEUE_CAPACITY 1000u
#define ZOL_CP_QUEUE_HEADER 1016u
// Header fields, relative to ZOL_CP_QUEUE_HEADER.
// On the handheld every word is written by one core only (see "The command
// queue" below).
#define ZOL_CPQ_WRITE 0u          // next slot the main core fills (main core writes)
#define ZOL_CPQ_READ 1u           // next slot the second core takes (second core writes)
#define ZOL_CPQ_COUNT 2u          // desktop: queued and not yet finished, changed by atomic read-modify-writes
                                  // of both threads; handheld: unused (0), the count is sent - processed
#define ZOL_CPQ_CAPACITY 3u       // number of slots, 1000 (main core writes, at start)
#define ZOL_CPQ_SENT 4u           // commands sent since start, wraps (main core writes)
#define ZOL_CPQ_PROCESSED 5u      // commands finished since start, wraps (second core writes)
#define ZOL_CPQ_PRODUCER_ARRAY 6u // the array's address as the main core sees it
#define ZOL_CPQ_CONSUMER_ARRAY 7u // the array's address as the second core sees it
#define ZOL_CPQ_WORDS 8u

// Words the second core keeps uncached on the handheld (queue, done flag and
// parameters): the first 2048 words (8 KB).
#define ZOL_CP_UNCACHED_WORDS 2048u

// Mailbox and parameters of the light-surface command.
#define ZOL_CP_DONE 1024u          // the second core sets 1 after every command; the main core clears it before sending
#define ZOL_CP_SURF_WIDTH 1025u    // accumulation surface width in pixels
#define ZOL_CP_SURF_HEIGHT 1026u   // accumulation surface height in rows
#define ZOL_CP_LIGHT_COUNT 1027u   // lights to add (at most ZOL_CP_MAX_LIGHTS)
#define ZOL_CP_IMAGE_SIZE 1029u    // light images are square, this many pixels a side
#define ZOL_CP_SURF_SELECT 1030u   // 0 or 1: which surface and which set of light slots
#define ZOL_CP_MAX_LIGHTS 16u
// Light slots: x, y (image centre on the surface, signed) and image type, per light.
#define ZOL_CP_SLOTS_X(sel) ((sel) ? 24640u : 24576u)
#define ZOL_CP_SLOTS_Y(sel) ((sel) ? 24656u : 24592u)
#define ZOL_CP_SLOTS_TYPE(sel) ((sel) ? 24672u : 24608u)
// Row runs of the light images: per image row, the first non-transparent
// column and the number of pixels from there.
#define ZOL_CP_RUN_START 24704u
#define ZOL_CP_RUN_LENGTH 24960u
#define ZOL_CP_MAX_IMAGE_SIZE 192u

// ---- Commands -------------------------------------------------------------------
#define ZOL_CP_CMD_LIGHT_SURFACE 1u

// ---- Video memory seen by the light-surface command (byte offsets) ---------------
// Images and surfaces hold packed light colours, one 32-bit word per pixel.
#define ZOL_CP_VIDEO_BYTES 0x800000u
#define ZOL_CP_IMAGE0 0x000000u  // light image of type 0
#define ZOL_CP_IMAGE1 0x070000u  // light image of any non-zero type
#define ZOL_CP_SURFACE0 0x0E0000u
#define ZOL_CP_SURFACE1 0x150000u
#define ZOL_CP_SURFACE_BYTES 0x070000u // room for one surface (width x height x 4 at most)

// ---- Publishing the done flag -------------------------------------------------------
// Every write a command makes must be visible to the main core before it reads
// the done flag as 1 (zol_coproc_sync.h).
static inline void ZOL_CP_SetDone(unsigned *mem, unsigned value) { ZOL_CP_Publish(&mem[ZOL_CP_DONE], value); }
static inline unsigned ZOL_CP_GetDone(unsigned *mem) { return ZOL_CP_Observe(&mem[ZOL_CP_DONE]); }

// ---- The command queue -------------------------------------------------------------
// The handheld's two cores (and the simulated handheld's); the desktop's
// thread, a thread of the same process, keeps the count word with C++ atomics
// instead (lowlevel/zol_dualcore.cpp).
// One producer (the main core) and one consumer (the second core). No word is
// changed by both: the main core writes the command array, the write index and
// sent; the second core the read index and processed. The number of commands
// queued and not yet finished is sent - processed (both wrap at 2^32, the
// difference never exceeds the capacity). So the queue needs no indivisible
// read-modify-write between the two cores, only that a word is read whole and
// that each core's publishing and observing keep their order:
//   - a command word is in the array before sent shows it (ZOL_CP_Publish);
//   - the second core reads sent (ZOL_CP_Observe) before the command word;
//   - processed moves on (ZOL_CP_Publish) only after the second core has read
//     the slot and the command, done flag included, is written; the main core
//     reads processed (ZOL_CP_Observe) before it reuses a slot or takes the
//     queue for empty.
// The main core sets the whole header up (count word 0, which stays unused)
// while the second core is held in reset.

static inline unsigned ZOL_CP_QueueCapacity(volatile unsigned *h)
{
    const unsigned capacity = h[ZOL_CPQ_CAPACITY];
    return capacity == 0 || capacity > ZOL_CP_QUEUE_CAPACITY ? ZOL_CP_QUEUE_CAPACITY : capacity;
}

// Commands queued and not yet finished, as either side sees them: what the
// other side has done since may only make it smaller (main core) or larger
// (second core).
static inline unsigned ZOL_CP_QueueCount(volatile unsigned *h)
{
    const unsigned processed = ZOL_CP_Observe(&h[ZOL_CPQ_PROCESSED]);
    return ZOL_CP_Observe(&h[ZOL_CPQ_SENT]) - processed;
}

// Main core: puts command into the next slot of array (the array as this core
// sees it) and counts it sent. 0, with nothing written, when the queue is full.
static inline int ZOL_CP_QueuePut(volatile unsigned *h, volatile unsigned *array, unsigned command)
{
    const unsigned capacity = ZOL_CP_QueueCapacity(h);
    const unsigned sent = h[ZOL_CPQ_SENT];
    if (sent - ZOL_CP_Observe(&h[ZOL_CPQ_PROCESSED]) >= capacity)
        return 0;
    unsigned w = h[ZOL_CPQ_WRITE];
    if (w >= capacity)
        w = 0;
    array[w] = command;
    h[ZOL_CPQ_WRITE] = w + 1 >= capacity ? 0 : w + 1;
    ZOL_CP_Publish(&h[ZOL_CPQ_SENT], sent + 1);
    return 1;
}

// Second core: the next command (1), or 0 when none is queued. Its slot stays
// the second core's until ZOL_CP_QueueFinish.
static inline int ZOL_CP_QueueTake(volatile unsigned *h, const volatile unsigned *array, unsigned *command)
{
    if (ZOL_CP_Observe(&h[ZOL_CPQ_SENT]) == h[ZOL_CPQ_PROCESSED])
        return 0;
    const unsigned capacity = ZOL_CP_QueueCapacity(h);
    unsigned r = h[ZOL_CPQ_READ];
    if (r >= capacity)
        r = 0;
    *command = array[r];
    h[ZOL_CPQ_READ] = r + 1 >= capacity ? 0 : r + 1;
    return 1;
}

// Second core, once the command taken is carried out and its done flag set:
// it counts as finished and its slot is free. Returns the commands still queued.
static inline unsigned ZOL_CP_QueueFinish(volatile unsigned *h)
{
    const unsigned processed = h[ZOL_CPQ_PROCESSED] + 1;
    ZOL_CP_Publish(&h[ZOL_CPQ_PROCESSED], processed);
    return ZOL_CP_Observe(&h[ZOL_CPQ_SENT]) - processed;
}

#ifdef __cplusplus
extern "C" {
#endif

// The second core's program. cpMem is the coprocessor memory (word 0) and
// video the video memory (byte offset 0), both as this core sees them.
// The dispatcher runs command code 1 (the light-surface command) and ignores
// any other code; for every code it then sets the done flag to 1.
void ZOL_Arm940T_Main(unsigned command, unsigned *cpMem, unsigned char *video);
// Adds the light image of every light of the current select onto the
// accumulation surface of that select, clipped to the surface, row run by row
// run. Parameters out of range are clamped so nothing is written or read
// outside the images, the surface or the tables.
void DrawLightSurface940(unsigned *cpMem, unsigned char *video);

#ifdef __cplusplus
}
#endif

#endif
