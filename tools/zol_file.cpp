// Whole-file output: a temporary file in the same folder, renamed into place
// once complete.
#include "zol_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int ZOL_WriteFileAtomic(const char *path, const void *data, unsigned long size, int durable)
{
    const size_t n = strlen(path);
    char *tmp = (char *)malloc(n + 8);
    if (!tmp) {
        errno = ENOMEM;
        return -1;
    }
    memcpy(tmp, path, n);
    memcpy(tmp + n, ".XXXXXX", 8);
    // mkstemp creates a new file of a fresh name (never through a link).
    int fd = mkstemp(tmp);
    if (fd < 0) {
        int err = errno;
        free(tmp);
        errno = err;
        return -1;
    }
    // The permissions an ordinary new file would get: 0666 less the umask.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    const unsigned char *p = (const unsigned char *)data;
    unsigned long left = size;
    bool ok = true;
    int err = 0;
    while (left > 0) {
        ssize_t w = write(fd, p, left);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ok = false;
            err = w < 0 ? errno : ENOSPC;
            break;
        }
        p += w;
        left -= (unsigned long)w;
    }
    if (ok && durable && fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(tmp, path) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok)
        unlink(tmp);
    free(tmp);
    if (!ok)
        errno = err;
    return ok ? 0 : -1;
}
