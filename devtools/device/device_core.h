// What the handheld model's pieces share: the image file that stands in for
// the handheld's physical memory, the check that the program's "/dev/mem" is
// that image and nothing else, and the look at the second core's queue.
#ifndef DEVICE_CORE_H
#define DEVICE_CORE_H

#include <stddef.h>

// The image: a sparse file addressed by physical address, as long as the
// highest range the programs map (the blitter's registers).
#define DEVICE_IMAGE_BYTES 0xE0025000ull

typedef struct DeviceImage {
    int fd;
    unsigned short *regs; // GP2X_REG_PHYS
    unsigned *blit;       // GP2X_BLIT_PHYS
    unsigned char *video; // GP2X_VIDEO_PHYS
    unsigned char *upper; // GP2X_UPPER_PHYS
} DeviceImage;

#ifdef __cplusplus
extern "C" {
#endif

// Makes a new, empty (all zeros, sparse) image file. 0 and a line in why on failure.
int DeviceImageCreate(const char *path, char *why, size_t whySize);
// Maps the image's registers and memories, shared: what the program writes
// through its own mapping of the image is seen here, and the reverse.
int DeviceImageOpen(DeviceImage *image, const char *path, char *why, size_t whySize);
void DeviceImageClose(DeviceImage *image);

// The cover the programs run under: "/dev/mem" (under devDir) is a regular
// file, the image itself (same device and inode), and devDir is a tmpfs, the
// very one the cover mounted (coverDevId, its device number; 0 when no cover
// was made) and not the file system that holds the host's devices (hostDevId,
// /dev's device number before the cover). 1 when all holds; else 0 and why.
int DeviceCoverHolds(const char *devDir, const char *imagePath, unsigned long long coverDevId,
                     unsigned long long hostDevId, char *why, size_t whySize);

// Bytes of the image written outside the ranges the programs may change
// (the registers, the blitter's registers, video and upper memory): the
// image starts as one hole, and a page written through a mapping holds data
// even when zeros were written. -1 when the image cannot be read; the first
// such physical address in *first.
long long DeviceChangesOutside(const char *path, unsigned long long *first);

// Waits until the second core has finished every command the main core sent
// (the two counters of the queue's header agree), at most timeoutMs; 1 when
// drained.
int DeviceWaitQueueDrained(const DeviceImage *image, int timeoutMs);

#ifdef __cplusplus
}
#endif

#endif
