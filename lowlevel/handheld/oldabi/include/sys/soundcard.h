/* The Open Sound System's audio device interface, as the Linux kernel
   defines it (the parts a mixing library's output needs). */
#ifndef ORV_SYS_SOUNDCARD_H
#define ORV_SYS_SOUNDCARD_H

#include <sys/ioctl.h>

typedef struct audio_buf_info {
    int fragments;  /* whole fragments that can be written without blocking */
    int fragstotal; /* fragments allocated for buffering */
    int fragsize;   /* bytes in one fragment */
    int bytes;      /* bytes that can be written without blocking */
} audio_buf_info;

#define AFMT_U8 0x00000008
#define AFMT_S16_LE 0x00000010
#define AFMT_S16_BE 0x00000020

#define SNDCTL_DSP_RESET _IO('P', 0)
#define SNDCTL_DSP_SYNC _IO('P', 1)
#define SNDCTL_DSP_SPEED _IOWR('P', 2, int)
#define SNDCTL_DSP_STEREO _IOWR('P', 3, int)
#define SNDCTL_DSP_GETBLKSIZE _IOWR('P', 4, int)
#define SNDCTL_DSP_SETFMT _IOWR('P', 5, int)
#define SNDCTL_DSP_CHANNELS _IOWR('P', 6, int)
#define SNDCTL_DSP_POST _IO('P', 8)
#define SNDCTL_DSP_SETFRAGMENT _IOWR('P', 10, int)
#define SNDCTL_DSP_GETFMTS _IOR('P', 11, int)
#define SNDCTL_DSP_GETOSPACE _IOR('P', 12, audio_buf_info)

#endif
