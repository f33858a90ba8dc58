// Frame capture, shared by the desktop program and the simulated handheld:
// the settings, the files and the report of a failed write are the same in
// both, so their captures can be compared byte for byte.
#include "zol_lowLevelWin.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol_file.h"
#include "zol_lowLevelCommon.h"

int ZOL_WinCaptureSettings(const char **prefix, int *every, unsigned *frames, int *count)
{
    *prefix = 0;
    *every = 1;
    *count = 0;
    const char *capture = getenv("ORVALITH_CAPTURE");
    if (!capture || !*capture)
        return 0;
    const char *text = getenv("ORVALITH_CAPTURE_EVERY");
    const int n = text && *text ? ZOL_ParseCaptureEvery(text) : 1;
    if (n < 1) {
        printf("ORVALITH_CAPTURE_EVERY must be a whole number from 1 to %d, not \"%s\".\n", ZOL_CAPTURE_EVERY_MAX,
               text);
        return 1;
    }
    const char *list = getenv("ORVALITH_CAPTURE_FRAMES");
    if (list && *list) {
        *count = ZOL_ParseCaptureFrames(list, frames, ZOL_CAPTURE_FRAMES_MAX);
        if (*count < 1) {
            printf("ORVALITH_CAPTURE_FRAMES must be frame numbers separated by commas (at most %d, each below %u).\n",
                   ZOL_CAPTURE_FRAMES_MAX, ZOL_CAPTURE_FRAME_LIMIT);
            *count = 0;
            return 1;
        }
    }
    *prefix = capture;
    *every = n;
    return 0;
}

int ZOL_WinCaptureKeeps(unsigned frame, int every, const unsigned *frames, int count, int *number)
{
    if (count > 0) {
        *number = (int)frame;
        return ZOL_CaptureFrameListed(frames, count, frame);
    }
    *number = (int)(frame / (unsigned)every);
    return frame % (unsigned)every == 0;
}

static void Put16(unsigned char *p, unsigned v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

static void Put32(unsigned char *p, unsigned v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Each file is built whole in memory and written in one go, through a
// temporary file renamed into place: a full disk never leaves a partial BMP.
int ZOL_WinWriteCapture(const char *prefix, int number, const unsigned char *top, int w, int h, size_t pitch, int *err)
{
    *err = 0;
    if (!top || w <= 0 || h <= 0 || w > 720 || h > 576)
        return 0;
    char name[300];
    snprintf(name, sizeof name, "%s_%.6d.bmp", prefix, number);
    static unsigned char *s_file = 0; // header and pixels of the largest frame, kept between frames
    const unsigned image = (unsigned)(w * h * 3);
    if (!s_file)
        s_file = (unsigned char *)malloc(54 + 720 * 576 * 3);
    if (!s_file) {
        *err = ENOMEM;
        return 0;
    }
    unsigned char *header = s_file;
    memset(header, 0, 54);
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, 54 + image);
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, (unsigned)w);
    Put32(header + 22, (unsigned)h);
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, image);
    Put32(header + 38, 4000);
    Put32(header + 42, 3000);
    unsigned char *out = s_file + 54;
    for (int y = h - 1; y >= 0; y--, out += (size_t)w * 3)
        memcpy(out, top + (size_t)y * pitch, (size_t)w * 3);
    if (ZOL_WriteFileAtomic(name, s_file, 54 + image, 0) != 0) {
        *err = errno ? errno : EIO;
        return 0;
    }
    return 1;
}

void ZOL_WinCaptureStopped(const char *prefix, int number, int err)
{
    printf("Capture stopped: could not write %s_%.6d.bmp (%s).\n", prefix, number,
           err ? strerror(err) : "no frame to write");
}
