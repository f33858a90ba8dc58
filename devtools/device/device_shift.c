/*
 * Preloaded into qemu-system-arm, which plays the handheld's second core:
 * its RAM is a memory-backend-file on the model's image, and the second
 * core's address 0 is the image's physical address 0x3000000. qemu 7.2 maps
 * such a backend from the file's start; this shim moves the mapping of the
 * file named in DEVICE_SHIFT_FILE to DEVICE_SHIFT_OFFSET (hex) bytes into it.
 * Every other mapping is left alone.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

typedef void *(*MmapFn)(void *, size_t, int, int, int, off_t);

static int IsTheImage(int fd)
{
    const char *image = getenv("DEVICE_SHIFT_FILE");
    struct stat a, b;
    if (!image || fd < 0 || fstat(fd, &a) != 0 || stat(image, &b) != 0)
        return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static void *Shifted(MmapFn real, void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    if ((flags & MAP_SHARED) && offset == 0 && IsTheImage(fd)) {
        const char *shift = getenv("DEVICE_SHIFT_OFFSET");
        offset = shift ? (off_t)strtoull(shift, 0, 16) : 0;
    }
    return real(addr, length, prot, flags, fd, offset);
}

__attribute__((visibility("default"))) void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    static MmapFn real;
    if (!real)
        real = (MmapFn)dlsym(RTLD_NEXT, "mmap");
    return Shifted(real, addr, length, prot, flags, fd, offset);
}

__attribute__((visibility("default"))) void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    static MmapFn real;
    if (!real)
        real = (MmapFn)dlsym(RTLD_NEXT, "mmap64");
    return Shifted(real, addr, length, prot, flags, fd, offset);
}
