// Hardware access on the handheld itself: physical memory through the
// Linux memory device, registers through volatile pointers.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "zol_lowLevelGP2XHw.h"

int GP2XHW_OpenMem(void)
{
    const int fd = open("/dev/mem", O_RDWR);
    if (fd == -1)
        printf("Could not open /dev/mem: %s\n", strerror(errno));
    return fd;
}

void GP2XHW_CloseMem(int fd)
{
    if (fd >= 0)
        close(fd);
}

void *GP2XHW_Map(int fd, unsigned phys, unsigned size)
{
    void *p = mmap(0, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, (off_t)phys);
    return p == MAP_FAILED ? 0 : p;
}

void GP2XHW_Unmap(void *map, unsigned size)
{
    if (map)
        munmap(map, size);
}

unsigned short GP2XHW_Read16(void *map, unsigned offset)
{
    return *(volatile unsigned short *)((volatile unsigned char *)map + offset);
}

void GP2XHW_Write16(void *map, unsigned offset, unsigned short value)
{
    *(volatile unsigned short *)((volatile unsigned char *)map + offset) = value;
}

unsigned GP2XHW_Read32(void *map, unsigned offset) { return *(volatile unsigned *)((volatile unsigned char *)map + offset); }

void GP2XHW_Write32(void *map, unsigned offset, unsigned value)
{
    *(volatile unsigned *)((volatile unsigned char *)map + offset) = value;
}

int GP2XHW_Open(const char *path, int flags) { return open(path, flags); }

int GP2XHW_Read(int fd, void *buffer, unsigned bytes) { return (int)read(fd, buffer, bytes); }

void GP2XHW_Close(int fd)
{
    if (fd >= 0)
        close(fd);
}

void GP2XHW_Exec(const char *dir, const char *program)
{
    if (chdir(dir) == 0)
        execl(program, program, (char *)0);
}

// The handheld itself keeps no record of the run.
int GP2XHW_RunFailed(void) { return 0; }

// The handheld's clock, output and buttons are its own: no setting changes them.
unsigned GP2XHW_SettingsUsed(void) { return 0; }

// The second core starts whenever it is released.
int GP2XHW_CoreStarted(void) { return 1; }
