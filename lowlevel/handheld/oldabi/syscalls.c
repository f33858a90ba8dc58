/* The C library's system layer for the handheld's Linux 2.4 (old ARM ABI):
   newlib's hooks (_open, _read, ..., _sbrk) and the few POSIX calls newlib
   leaves out (mmap, ioctl, nanosleep, chdir, execl, ...), over the system
   calls of start.S. newlib's own values are translated to the kernel's where
   they differ: open flags, 64-bit times, struct stat, error numbers. */
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "oldabi.h"

extern char **environ;

/* The error number: newlib keeps it per thread of its own (errno, read by
   the program) and its reentrant wrappers around our hooks copy it from the
   plain global; both are set. */
#undef errno
extern int errno;
static void SetErrno(int e)
{
    errno = e;
    *__errno() = e;
}

/* ---- The kernel's side ------------------------------------------------------------------------- */

long ORV_Sys_exit(long status);
long ORV_Sys_read(long fd, void *buf, unsigned long count);
long ORV_Sys_write(long fd, const void *buf, unsigned long count);
long ORV_Sys_open(const char *path, long flags, long mode);
long ORV_Sys_close(long fd);
long ORV_Sys_unlink(const char *path);
long ORV_Sys_rename(const char *from, const char *to);
long ORV_Sys_umask(long mask);
long ORV_Sys_fchmod(long fd, long mode);
long ORV_Sys_fsync(long fd);
long ORV_Sys_execve(const char *path, char *const argv[], char *const envp[]);
long ORV_Sys_chdir(const char *path);
long ORV_Sys_lseek(long fd, long offset, long whence);
long ORV_Sys_getpid(void);
long ORV_Sys_kill(long pid, long sig);
long ORV_Sys_brk(unsigned long end);
long ORV_Sys_ioctl(long fd, unsigned long request, unsigned long arg);
long ORV_Sys_gettimeofday(void *tv, void *tz);
long ORV_Sys_munmap(void *addr, unsigned long length);
long ORV_Sys_stat(const char *path, void *st);
long ORV_Sys_fstat(long fd, void *st);
long ORV_Sys_nanosleep(const void *request, void *remain);
long ORV_Sys_mmap2(void *addr, unsigned long length, long prot, long flags, long fd, unsigned long pageOffset);

/* The kernel's records (32-bit fields: the old ABI aligns nothing to 8). */
struct KernelTimeval {
    long sec, usec;
};
struct KernelTimespec {
    long sec, nsec;
};
struct KernelStat {
    unsigned short dev, pad1;
    unsigned long ino;
    unsigned short mode, nlink, uid, gid, rdev, pad2;
    unsigned long size, blksize, blocks;
    unsigned long atime, atimeNsec, mtime, mtimeNsec, ctime, ctimeNsec;
    unsigned long unused4, unused5;
};

/* Linux's error numbers above 34 that newlib numbers differently. */
static int ErrorNumber(long kernel)
{
    static const unsigned char map[][2] = {
        {35, EDEADLK}, {36, ENAMETOOLONG}, {37, ENOLCK}, {38, ENOSYS},
        {39, ENOTEMPTY}, {40, ELOOP}, {75, EOVERFLOW}, {84, EILSEQ},
    };
    for (unsigned i = 0; i < sizeof map / sizeof map[0]; i++)
        if (map[i][0] == kernel)
            return map[i][1];
    return (int)kernel;
}

/* A kernel result: -4095..-1 set errno and give -1. */
static long Result(long r)
{
    if (r < 0 && r >= -4095) {
        SetErrno(ErrorNumber(-r));
        return -1;
    }
    return r;
}

/* newlib's open flags as the kernel's (Linux on ARM). */
long ORV_OldAbiOpenFlags(int flags)
{
    static const int map[][2] = {
        {O_CREAT, 0100}, {O_EXCL, 0200}, {O_NOCTTY, 0400}, {O_TRUNC, 01000},
        {O_APPEND, 02000}, {O_NONBLOCK, 04000}, {O_SYNC, 010000}, {O_DIRECTORY, 040000},
        {O_CLOEXEC, 02000000}, /* newer kernels only; 2.4 ignores it */
    };
    long k = flags & O_ACCMODE;
    for (unsigned i = 0; i < sizeof map / sizeof map[0]; i++)
        if (flags & map[i][0])
            k |= map[i][1];
    return k;
}

/* ---- Start and end -------------------------------------------------------------------------------- */

extern int main(int argc, char **argv, char **envp);
extern void __libc_init_array(void);

/* Called by _start with what the kernel left on the stack. */
void ORV_OldAbiStart(int argc, char **argv, char **envp)
{
    environ = envp;
    __libc_init_array();
    exit(main(argc, argv, envp));
}

/* Set by the thread module where a program has more than one thread. */
void (*ORV_OldAbiExitAll)(int status) = 0;

void _exit(int status)
{
    if (ORV_OldAbiExitAll)
        ORV_OldAbiExitAll(status);
    for (;;)
        ORV_Sys_exit(status);
}

int _kill(int pid, int sig) { return (int)Result(ORV_Sys_kill(pid, sig)); }

int _getpid(void) { return (int)ORV_Sys_getpid(); }

/* ---- Files ---------------------------------------------------------------------------------------------- */

int _open(const char *path, int flags, ...)
{
    int mode = 0;
    if (flags & O_CREAT) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, int);
        va_end(ap);
    }
    return (int)Result(ORV_Sys_open(path, ORV_OldAbiOpenFlags(flags), mode));
}

int _close(int fd) { return (int)Result(ORV_Sys_close(fd)); }

int _read(int fd, void *buf, size_t count) { return (int)Result(ORV_Sys_read(fd, buf, count)); }

int _write(int fd, const void *buf, size_t count) { return (int)Result(ORV_Sys_write(fd, buf, count)); }

off_t _lseek(int fd, off_t offset, int whence) { return (off_t)Result(ORV_Sys_lseek(fd, offset, whence)); }

static void FromKernel(const struct KernelStat *kp, struct stat *st)
{
    const struct KernelStat k = *kp;
    memset(st, 0, sizeof *st);
    st->st_dev = k.dev;
    st->st_ino = (ino_t)k.ino;
    st->st_mode = k.mode; /* the S_IF* and permission bits are the same */
    st->st_nlink = k.nlink;
    st->st_uid = k.uid;
    st->st_gid = k.gid;
    st->st_rdev = k.rdev;
    st->st_size = (off_t)k.size;
    st->st_blksize = (blksize_t)k.blksize;
    st->st_blocks = (blkcnt_t)k.blocks;
    st->st_atim.tv_sec = (time_t)k.atime;
    st->st_mtim.tv_sec = (time_t)k.mtime;
    st->st_ctim.tv_sec = (time_t)k.ctime;
}

int _fstat(int fd, struct stat *st)
{
    struct KernelStat k;
    if (Result(ORV_Sys_fstat(fd, &k)) < 0)
        return -1;
    FromKernel(&k, st);
    return 0;
}

int _stat(const char *path, struct stat *st)
{
    struct KernelStat k;
    if (Result(ORV_Sys_stat(path, &k)) < 0)
        return -1;
    FromKernel(&k, st);
    return 0;
}

int _unlink(const char *path) { return (int)Result(ORV_Sys_unlink(path)); }

/* In one step, as the kernel does it (newlib's own is a link and an unlink). */
int rename(const char *from, const char *to) { return (int)Result(ORV_Sys_rename(from, to)); }

mode_t umask(mode_t mask) { return (mode_t)ORV_Sys_umask((long)(mask & 0777)); }

int fchmod(int fd, mode_t mode) { return (int)Result(ORV_Sys_fchmod(fd, (long)(mode & 07777))); }

int fsync(int fd) { return (int)Result(ORV_Sys_fsync(fd)); }

int _isatty(int fd)
{
    unsigned char termios[64];
    const long r = ORV_Sys_ioctl(fd, TCGETS, (unsigned long)termios);
    if (r < 0) {
        SetErrno(r == -9 ? EBADF : ENOTTY);
        return 0;
    }
    return 1;
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    const unsigned long arg = va_arg(ap, unsigned long);
    va_end(ap);
    return (int)Result(ORV_Sys_ioctl(fd, request, arg));
}

/* ---- Memory ---------------------------------------------------------------------------------------------- */

void *_sbrk(ptrdiff_t increment)
{
    static unsigned long s_end = 0;
    if (!s_end)
        s_end = (unsigned long)ORV_Sys_brk(0);
    const unsigned long old = s_end;
    if (increment == 0)
        return (void *)old;
    if (increment < 0 ? (unsigned long)-increment > old : (unsigned long)increment > ~old) {
        SetErrno(ENOMEM);
        return (void *)-1;
    }
    const unsigned long want = old + (unsigned long)increment;
    const unsigned long got = (unsigned long)ORV_Sys_brk(want);
    if (got != want) { /* the kernel keeps the old end when it refuses */
        SetErrno(ENOMEM);
        return (void *)-1;
    }
    s_end = got;
    return (void *)old;
}

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    /* The offset is unsigned here, so that physical memory above 2 GB (the
       handheld's registers at 0xC0000000) maps; mmap2 takes it in pages. */
    const unsigned long bytes = (unsigned long)offset;
    if (bytes & 4095) {
        SetErrno(EINVAL);
        return MAP_FAILED;
    }
    const long r = ORV_Sys_mmap2(addr, length, prot, flags, fd, bytes >> 12);
    if (r < 0 && r >= -4095) {
        SetErrno(ErrorNumber(-r));
        return MAP_FAILED;
    }
    return (void *)r;
}

int munmap(void *addr, size_t length) { return (int)Result(ORV_Sys_munmap(addr, length)); }

/* ---- Time ---------------------------------------------------------------------------------------------- */

int _gettimeofday(struct timeval *tv, void *tz)
{
    (void)tz;
    struct KernelTimeval k;
    if (Result(ORV_Sys_gettimeofday(&k, 0)) < 0)
        return -1;
    if (tv) {
        tv->tv_sec = (time_t)k.sec;
        tv->tv_usec = (suseconds_t)k.usec;
    }
    return 0;
}

/* Linux 2.4 has no clock of its own for intervals: both clocks read the
   time of day. */
int clock_gettime(clockid_t clock, struct timespec *tp)
{
    if (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC) {
        SetErrno(EINVAL);
        return -1;
    }
    struct KernelTimeval k;
    if (Result(ORV_Sys_gettimeofday(&k, 0)) < 0)
        return -1;
    tp->tv_sec = (time_t)k.sec;
    tp->tv_nsec = k.usec * 1000L;
    return 0;
}

int nanosleep(const struct timespec *request, struct timespec *remain)
{
    if (!request || request->tv_nsec < 0 || request->tv_nsec > 999999999L || request->tv_sec < 0) {
        SetErrno(EINVAL);
        return -1;
    }
    struct KernelTimespec k = {request->tv_sec > 0x7FFFFFFF ? 0x7FFFFFFF : (long)request->tv_sec, request->tv_nsec};
    struct KernelTimespec left = {0, 0};
    const long r = Result(ORV_Sys_nanosleep(&k, &left));
    if (remain) {
        remain->tv_sec = r < 0 ? left.sec : 0;
        remain->tv_nsec = r < 0 ? left.nsec : 0;
    }
    return (int)r;
}

int usleep(useconds_t us)
{
    struct timespec t = {(time_t)(us / 1000000u), (long)(us % 1000000u) * 1000L};
    return nanosleep(&t, 0);
}

/* ---- Processes ---------------------------------------------------------------------------------------------- */

int chdir(const char *path) { return (int)Result(ORV_Sys_chdir(path)); }

int _execve(const char *path, char *const argv[], char *const envp[])
{
    return (int)Result(ORV_Sys_execve(path, argv, envp));
}

int execl(const char *path, const char *arg, ...)
{
    const char *argv[16];
    int n = 0;
    argv[n++] = arg;
    va_list ap;
    va_start(ap, arg);
    while (arg && n < 16) {
        arg = va_arg(ap, const char *);
        argv[n++] = arg;
    }
    va_end(ap);
    if (argv[n - 1]) { /* more arguments than this program ever passes */
        SetErrno(E2BIG);
        return -1;
    }
    return _execve(path, (char *const *)argv, environ);
}

/* ---- Barriers ---------------------------------------------------------------------------------------------- */

/* The ARM920T has no barrier instruction for user code and runs one thread
   at a time: a call the compiler cannot see through orders enough. */
void __sync_synchronize(void) { __asm__ __volatile__("" ::: "memory"); }

/* ---- Randomness ---------------------------------------------------------------------------------------------- */

/* Linux 2.4 has no call for it: the kernel's pool through /dev/urandom. */
int getentropy(void *buffer, size_t length)
{
    if (length > 256) {
        SetErrno(EIO);
        return -1;
    }
    const long fd = Result(ORV_Sys_open("/dev/urandom", 0, 0));
    if (fd < 0)
        return -1;
    unsigned char *p = (unsigned char *)buffer;
    size_t got = 0;
    while (got < length) {
        const long r = Result(ORV_Sys_read(fd, p + got, length - got));
        if (r <= 0) {
            ORV_Sys_close(fd);
            if (r == 0)
                SetErrno(EIO);
            return -1;
        }
        got += (size_t)r;
    }
    ORV_Sys_close(fd);
    return 0;
}
