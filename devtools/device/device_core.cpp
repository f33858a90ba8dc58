// The handheld model's image, cover check and queue look (device_core.h).
#include "device_core.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "zol_coproc_layout.h"
#include "zol_lowLevelGP2XHw.h"

namespace {

// The f_type that statfs reports for a tmpfs; DeviceCoverHolds compares it to tell the cover's own
// /dev from one kept on any other kind of file system.
const unsigned long kTmpfsMagic = 0x01021994;
// Byte offset of the coprocessor's region within upper memory; DeviceWaitQueueDrained finds the
// queue header there.
const unsigned kCoprocessorOffset = 0x100000; // into upper memory

// The image is addressed by physical address, so phys is used directly as the file offset (mmap
// needs it page-aligned); MAP_FAILED becomes null so callers can test the pointers alone.
void *MapRange(int fd, unsigned long long phys, size_t size)
{
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, (off_t)phys);
    return p == MAP_FAILED ? nullptr : p;
}

// The blitter's registers are mapped as one whole system page; Open and Close both use this
// length, so they must keep agreeing.
size_t BlitPage() { return (size_t)sysconf(_SC_PAGESIZE); }

struct Allowed {
    unsigned long long start, end;
};
// Half-open [start, end) ranges of the image that the programs may write; DeviceChangesOutside
// counts every data byte that falls outside all of them.
const Allowed kAllowed[] = {
    {GP2X_UPPER_PHYS, GP2X_UPPER_PHYS + (unsigned long long)GP2X_UPPER_SIZE},
    {GP2X_VIDEO_PHYS, GP2X_VIDEO_PHYS + (unsigned long long)GP2X_VIDEO_SIZE},
    {GP2X_REG_PHYS, GP2X_REG_PHYS + (unsigned long long)GP2X_REG_SIZE},
    // The blitter's registers take part of a page; a written page is data
    // as a whole.
    {GP2X_BLIT_PHYS, GP2X_BLIT_PHYS + 0x1000ull},
};

// Linear scan over the four ranges, called once per byte that DeviceChangesOutside reads.
bool IsAllowed(unsigned long long at)
{
    for (const Allowed &a : kAllowed)
        if (at >= a.start && at < a.end)
            return true;
    return false;
}

} // namespace

int DeviceImageCreate(const char *path, char *why, size_t whySize)
{
    // O_TRUNC drops any earlier content, and ftruncate sets the length without writing anything,
    // so the file starts as a single hole that reads as zeros.
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, (off_t)DEVICE_IMAGE_BYTES) != 0) {
        snprintf(why, whySize, "device: cannot make the image %s: %s\n", path, strerror(errno));
        if (fd >= 0)
            close(fd);
        return 0;
    }
    close(fd);
    return 1;
}

int DeviceImageOpen(DeviceImage *image, const char *path, char *why, size_t whySize)
{
    // Zeroing first lets DeviceImageClose run on a half-opened image: it unmaps only the pointers
    // that are not null.
    memset(image, 0, sizeof *image);
    image->fd = open(path, O_RDWR | O_CLOEXEC);
    struct stat st;
    // A file shorter than DEVICE_IMAGE_BYTES is refused, because touching a mapping past the end
    // of its file faults instead of reading zeros.
    if (image->fd < 0 || fstat(image->fd, &st) != 0 || (unsigned long long)st.st_size < DEVICE_IMAGE_BYTES) {
        snprintf(why, whySize, "device: %s is not an image of the model (%s)\n", path,
                 image->fd < 0 ? strerror(errno) : "too short");
        DeviceImageClose(image);
        return 0;
    }
    image->regs = (unsigned short *)MapRange(image->fd, GP2X_REG_PHYS, GP2X_REG_SIZE);
    image->blit = (unsigned *)MapRange(image->fd, GP2X_BLIT_PHYS, BlitPage());
    image->video = (unsigned char *)MapRange(image->fd, GP2X_VIDEO_PHYS, GP2X_VIDEO_SIZE);
    image->upper = (unsigned char *)MapRange(image->fd, GP2X_UPPER_PHYS, GP2X_UPPER_SIZE);
    if (!image->regs || !image->blit || !image->video || !image->upper) {
        snprintf(why, whySize, "device: cannot map the image %s: %s\n", path, strerror(errno));
        DeviceImageClose(image);
        return 0;
    }
    return 1;
}

// Each unmap uses the same length that DeviceImageOpen mapped; the closing memset leaves fd at 0,
// so a second call does nothing.
void DeviceImageClose(DeviceImage *image)
{
    if (image->regs)
        munmap(image->regs, GP2X_REG_SIZE);
    if (image->blit)
        munmap(image->blit, BlitPage());
    if (image->video)
        munmap(image->video, GP2X_VIDEO_SIZE);
    if (image->upper)
        munmap(image->upper, GP2X_UPPER_SIZE);
    if (image->fd > 0)
        close(image->fd);
    memset(image, 0, sizeof *image);
}

int DeviceCoverHolds(const char *devDir, const char *imagePath, unsigned long long coverDevId,
                     unsigned long long hostDevId, char *why, size_t whySize)
{
    const std::string mem = std::string(devDir) + "/mem";
    struct stat m, img, dev;
    struct statfs fs;
    // lstat rather than stat, so a symlink named mem fails the regular-file test instead of being
    // followed.
    if (lstat(mem.c_str(), &m) != 0 || !S_ISREG(m.st_mode)) {
        snprintf(why, whySize, "device: %s is not a plain file: the cover is missing\n", mem.c_str());
        return 0;
    }
    // A bind mount keeps the image's device and inode, so this pair tells the image apart from a
    // copy.
    if (stat(imagePath, &img) != 0 || img.st_dev != m.st_dev || img.st_ino != m.st_ino) {
        snprintf(why, whySize, "device: %s is not the image %s: the cover is missing\n", mem.c_str(), imagePath);
        return 0;
    }
    if (statfs(devDir, &fs) != 0 || (unsigned long)fs.f_type != kTmpfsMagic || stat(devDir, &dev) != 0 ||
        (unsigned long long)dev.st_dev == hostDevId || (unsigned long long)dev.st_dev != coverDevId) {
        snprintf(why, whySize, "device: %s is not the cover's own tmpfs: the cover is missing\n", devDir);
        return 0;
    }
    return 1;
}

long long DeviceChangesOutside(const char *path, unsigned long long *first)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    long long changed = 0;
    *first = 0;
    static unsigned char buffer[1 << 16];
    off_t at = 0;
    // Only the parts of the sparse file that hold data can differ from zero.
    for (;;) {
        // SEEK_DATA fails past the last data extent, which ends the walk; extents come in
        // ascending order, so *first is the lowest such address.
        const off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0)
            break;
        // There is always a hole after data, since the end of the file counts as one.
        const off_t hole = lseek(fd, data, SEEK_HOLE);
        for (off_t p = data; p < hole;) {
            const size_t want = (size_t)(hole - p < (off_t)sizeof buffer ? hole - p : (off_t)sizeof buffer);
            const ssize_t got = pread(fd, buffer, want, p);
            // A zero-byte read is treated as an error, because p would never advance and the loop
            // would not end.
            if (got <= 0) {
                close(fd);
                return -1;
            }
            // A page written holds data even when the bytes written were zeros.
            for (ssize_t i = 0; i < got; i++)
                if (!IsAllowed((unsigned long long)p + (unsigned long long)i)) {
                    // Bytes are counted whatever their value. For example, a data extent [0x5000,
                    // 0x6000) outside every range adds 0x1000 to changed and, if it is the first
                    // one found, sets *first to 0x5000.
                    if (!changed)
                        *first = (unsigned long long)p + (unsigned long long)i;
                    changed++;
                }
            p += got;
        }
        at = hole;
    }
    close(fd);
    return changed;
}

int DeviceWaitQueueDrained(const DeviceImage *image, int timeoutMs)
{
    // The header is written by the second core through its own mapping of the same file; volatile
    // access and acquire loads make each poll read fresh memory.
    volatile unsigned *h = (volatile unsigned *)(image->upper + kCoprocessorOffset) + ZOL_CP_QUEUE_HEADER;
    timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (__atomic_load_n(&h[ZOL_CPQ_PROCESSED], __ATOMIC_ACQUIRE) == __atomic_load_n(&h[ZOL_CPQ_SENT], __ATOMIC_ACQUIRE))
            return 1;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Elapsed milliseconds, worked from both fields. For example, a start of 5.9 s and a now
        // of 6.1 s give 1000 + (-800) = 200 ms. The wait polls every 50 µs and gives up once it
        // passes timeoutMs.
        if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 > timeoutMs)
            return 0;
        const timespec nap = {0, 50000};
        nanosleep(&nap, nullptr);
    }
}
