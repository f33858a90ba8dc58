// What the desktop program plays and records, from its environment settings:
// the whole timeline, a stretch of it (ORVALITH_START, ORVALITH_END), one
// timeline entry on its own (ORVALITH_PART, ORVALITH_PART_MS), and a video
// recording of it (ORVALITH_VIDEO, ORVALITH_VIDEO_LAYOUT).
#ifndef ZOL_PLAYBACK_H
#define ZOL_PLAYBACK_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZOL_Playback {
    int part;          // the timeline entry played alone, or -1 for the whole timeline
    unsigned startMs;  // demo time at which the clock starts
    unsigned endMs;    // demo time at which the run ends
    const char *video; // file the run is recorded to, or 0
    int videoPanel;    // 1: the panel layout with the handheld picture; 0: the TV screen
} ZOL_Playback;

// The names of the timeline entries as their functions spell them, in table order.
extern const char *const g_ZOL_PART_NAMES[];

// Reads and checks the settings (the recording's only where the program
// records). On a bad value prints a line naming what is allowed and returns
// 1; otherwise fills *p and returns 0.
int ZOL_ReadPlayback(ZOL_Playback *p, int records);

// Recording cost of the frame at demo time t, relative to the intro's (10),
// and the cost of every frame a recording of *p takes: the pace of the work
// done so far then tells the time a recording still needs.
unsigned ZOL_PlaybackFrameWork(const ZOL_Playback *p, unsigned t);
unsigned ZOL_PlaybackFrames(const ZOL_Playback *p);
unsigned ZOL_PlaybackExpectedWork(const ZOL_Playback *p);

#ifdef __cplusplus
}
#endif

#endif
