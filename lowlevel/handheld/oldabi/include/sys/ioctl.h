/* Device control for the handheld's Linux (old ARM ABI). */
#ifndef ORV_SYS_IOCTL_H
#define ORV_SYS_IOCTL_H

#ifdef __cplusplus
extern "C" {
#endif

/* The request numbers are the kernel's (Linux's _IOC encoding). */
#define _IOC(dir, type, nr, size) (((unsigned)(dir) << 30) | ((unsigned)(size) << 16) | ((unsigned)(type) << 8) | (unsigned)(nr))
#define _IO(type, nr) _IOC(0u, (type), (nr), 0)
#define _IOW(type, nr, t) _IOC(1u, (type), (nr), sizeof(t))
#define _IOR(type, nr, t) _IOC(2u, (type), (nr), sizeof(t))
#define _IOWR(type, nr, t) _IOC(3u, (type), (nr), sizeof(t))

#define TCGETS 0x5401

int ioctl(int fd, unsigned long request, ...);

#ifdef __cplusplus
}
#endif

#endif
