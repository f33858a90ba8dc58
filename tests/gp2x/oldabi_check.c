/* The handheld's system layer (lowlevel/handheld/oldabi/) exercised as a program of the old
   ARM ABI, run under qemu-arm by tests/gp2x/test_gp2x_arm.cpp:
     oldabi_check SCRATCH_DIR HIGH_FILE
   SCRATCH_DIR is an empty folder; HIGH_FILE a sparse file whose page at
   0xC0000000 starts with the words 0x600DF00D, 0xC0000000. Prints one line
   per failed check and exits with the number of failures. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static int s_failures = 0;

#define CHECK(what, ok)                                                                                                \
    do {                                                                                                               \
        if (!(ok)) {                                                                                                   \
            printf("FAILED %s (errno %d)\n", what, errno);                                                             \
            s_failures++;                                                                                              \
        }                                                                                                              \
    } while (0)

static long long NowUs(void)
{
    struct timeval tv;
    gettimeofday(&tv, 0);
    return (long long)tv.tv_sec * 1000000 + tv.tv_usec;
}

static void Files(const char *dir)
{
    char path[512];
    snprintf(path, sizeof path, "%s/data.bin", dir);

    /* Create, write, seek, read back. */
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    CHECK("open O_CREAT|O_EXCL of a new file", fd >= 0);
    CHECK("write", write(fd, "0123456789", 10) == 10);
    CHECK("lseek SEEK_SET", lseek(fd, 4, SEEK_SET) == 4);
    CHECK("write in the middle", write(fd, "ab", 2) == 2);
    CHECK("lseek SEEK_END", lseek(fd, 0, SEEK_END) == 10);
    char buf[32] = {0};
    errno = 0;
    CHECK("read from a write-only descriptor fails with EBADF", read(fd, buf, 4) == -1 && errno == EBADF);
    CHECK("close", close(fd) == 0);
    errno = 0;
    CHECK("close twice fails with EBADF", close(fd) == -1 && errno == EBADF);

    errno = 0;
    CHECK("O_EXCL on an existing file fails with EEXIST",
          open(path, O_WRONLY | O_CREAT | O_EXCL, 0644) == -1 && errno == EEXIST);

    fd = open(path, O_RDONLY);
    CHECK("open O_RDONLY", fd >= 0);
    CHECK("read", read(fd, buf, sizeof buf) == 10 && memcmp(buf, "0123ab6789", 10) == 0);
    CHECK("read at the end gives 0", read(fd, buf, 4) == 0);
    CHECK("lseek SEEK_CUR", lseek(fd, -3, SEEK_CUR) == 7);
    CHECK("read after SEEK_CUR", read(fd, buf, 3) == 3 && memcmp(buf, "789", 3) == 0);
    struct stat st;
    CHECK("fstat size and kind", fstat(fd, &st) == 0 && st.st_size == 10 && S_ISREG(st.st_mode));
    CHECK("a file is no terminal", !isatty(fd));
    errno = 0;
    CHECK("write to a read-only descriptor fails with EBADF", write(fd, "x", 1) == -1 && errno == EBADF);
    close(fd);

    /* O_APPEND writes at the end wherever the offset is; O_TRUNC empties. */
    fd = open(path, O_WRONLY | O_APPEND);
    lseek(fd, 0, SEEK_SET);
    CHECK("write with O_APPEND", write(fd, "Z", 1) == 1);
    close(fd);
    CHECK("O_APPEND wrote at the end", stat(path, &st) == 0 && st.st_size == 11);
    fd = open(path, O_WRONLY | O_TRUNC);
    CHECK("O_TRUNC empties the file", fd >= 0 && fstat(fd, &st) == 0 && st.st_size == 0);
    close(fd);

    errno = 0;
    CHECK("open of a missing file fails with ENOENT", open("/no/such/file", O_RDONLY) == -1 && errno == ENOENT);
    char longName[600];
    memset(longName, 'n', sizeof longName - 1);
    longName[0] = '/';
    longName[sizeof longName - 1] = 0;
    errno = 0;
    CHECK("a name too long fails with ENAMETOOLONG", open(longName, O_RDONLY) == -1 && errno == ENAMETOOLONG);

    /* The C library's streams over the same calls. */
    FILE *f = fopen(path, "w");
    CHECK("fopen", f != 0);
    if (f) {
        fprintf(f, "line %d\n", 42);
        fclose(f);
    }
    f = fopen(path, "r");
    int n = 0;
    CHECK("fscanf reads back", f && fscanf(f, "line %d", &n) == 1 && n == 42);
    if (f)
        fclose(f);
    /* Whole-file output as the program writes it: a fresh temporary file,
       its permissions, flushed, renamed into place; the old name is gone. */
    char tmp[512];
    snprintf(tmp, sizeof tmp, "%s/out.XXXXXX", dir);
    fd = mkstemp(tmp);
    CHECK("mkstemp", fd >= 0);
    const mode_t old = umask(022);
    CHECK("umask gives the previous mask", umask(old) == 022);
    CHECK("fchmod", fchmod(fd, 0640) == 0 && fstat(fd, &st) == 0 && (st.st_mode & 0777) == 0640);
    CHECK("write and fsync", write(fd, "whole", 5) == 5 && fsync(fd) == 0);
    close(fd);
    CHECK("rename over an existing file", rename(tmp, path) == 0);
    CHECK("the renamed file has its content", stat(path, &st) == 0 && st.st_size == 5);
    errno = 0;
    CHECK("the old name is gone", stat(tmp, &st) == -1 && errno == ENOENT);
    errno = 0;
    CHECK("rename of a missing file fails with ENOENT", rename(tmp, path) == -1 && errno == ENOENT);

    CHECK("chdir to the folder", chdir(dir) == 0);
    CHECK("relative open after chdir", (fd = open("data.bin", O_RDONLY)) >= 0);
    close(fd);
    CHECK("unlink", unlink("data.bin") == 0 && open("data.bin", O_RDONLY) == -1 && errno == ENOENT);
}

static void Mappings(const char *highFile)
{
    /* A file page at 0xC0000000: the offset must reach the kernel unsigned. */
    int fd = open(highFile, O_RDWR);
    CHECK("open the sparse file", fd >= 0);
    volatile unsigned *p = (volatile unsigned *)mmap(0, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, (off_t)0xC0000000u);
    CHECK("mmap at offset 0xC0000000", p != MAP_FAILED);
    if (p != MAP_FAILED) {
        CHECK("the page at 0xC0000000 is the file's", p[0] == 0x600DF00Du && p[1] == 0xC0000000u);
        p[2] = 0x12345678u; /* shared: the test reads it back from the file */
        CHECK("munmap", munmap((void *)p, 4096) == 0);
    }
    errno = 0;
    CHECK("mmap at an offset off the page fails with EINVAL",
          mmap(0, 4096, PROT_READ, MAP_SHARED, fd, (off_t)0xC0000010u) == MAP_FAILED && errno == EINVAL);
    close(fd);
    errno = 0;
    CHECK("mmap of a closed descriptor fails with EBADF",
          mmap(0, 4096, PROT_READ, MAP_SHARED, fd, 0) == MAP_FAILED && errno == EBADF);

    /* The heap grows through brk. */
    const size_t big = 24u << 20;
    unsigned char *m = (unsigned char *)malloc(big);
    CHECK("malloc of 24 MB", m != 0);
    if (m) {
        memset(m, 0xA5, big);
        CHECK("the heap keeps what was written", m[0] == 0xA5 && m[big - 1] == 0xA5);
        free(m);
    }
}

static void Time(void)
{
    struct timeval tv;
    CHECK("gettimeofday", gettimeofday(&tv, 0) == 0 && tv.tv_sec > 1600000000 && tv.tv_usec >= 0 &&
                              tv.tv_usec < 1000000);
    const time_t now = time(0);
    CHECK("time agrees with gettimeofday", now >= tv.tv_sec && now <= tv.tv_sec + 2);
    struct timespec ts;
    CHECK("clock_gettime", clock_gettime(CLOCK_MONOTONIC, &ts) == 0 && ts.tv_nsec >= 0 && ts.tv_nsec < 1000000000L);

    long long t0 = NowUs();
    struct timespec req = {0, 60 * 1000000L};
    CHECK("nanosleep", nanosleep(&req, 0) == 0);
    long long slept = NowUs() - t0;
    CHECK("nanosleep waits 60 ms", slept >= 60000 && slept < 2000000);
    t0 = NowUs();
    CHECK("usleep", usleep(30000) == 0);
    slept = NowUs() - t0;
    CHECK("usleep waits 30 ms", slept >= 30000 && slept < 2000000);
    req.tv_nsec = 1000000000L;
    errno = 0;
    CHECK("nanosleep refuses a bad time", nanosleep(&req, 0) == -1 && errno == EINVAL);
}

int main(int argc, char **argv)
{
    CHECK("arguments", argc == 3 && argv[3] == 0);
    CHECK("environment", getenv("OLDABI_CHECK") && strcmp(getenv("OLDABI_CHECK"), "yes") == 0);
    CHECK("process id", getpid() > 1);
    if (argc != 3)
        return 100;
    Files(argv[1]);
    Mappings(argv[2]);
    Time();
    printf("%d failed\n", s_failures);
    return s_failures;
}
