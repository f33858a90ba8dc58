// Environment settings that choose what the desktop program plays and records.
#include "zol_playback.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol_shell.h"

const char *const g_ZOL_PART_NAMES[ZOL_TIMELINE_ENTRIES] = {
    "SplashZol", "TestPart", "Particles", "LinePhysic", "3DPart", "Voxel",
    "Twister",   "Fract",    "IIBlobs",   "LightShadow", "Logo"};

// Longest single-part run, one hour.
static const unsigned PART_MS_MAX = 3600000u;
// Dormant entries have no window of their own; they play this long by default.
static const unsigned PART_MS_DORMANT = 20000u;

// A setting that is present and not empty, or 0.
static const char *Setting(const char *name)
{
    const char *v = getenv(name);
    return v && *v ? v : 0;
}

// Plain decimal digits within lo..hi; false for anything else.
static bool ParseMs(const char *text, unsigned lo, unsigned hi, unsigned *value)
{
    unsigned long long v = 0;
    const char *p = text;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (unsigned)(*p - '0');
        if (v > hi)
            return false;
    }
    if (p == text || *p || v < lo)
        return false;
    *value = (unsigned)v;
    return true;
}

int ZOL_ReadPlayback(ZOL_Playback *p, int records)
{
    p->part = -1;
    p->startMs = 0;
    p->endMs = ZOL_DEMO_END_MS;
    p->video = records ? Setting("ORVALITH_VIDEO") : 0;
    p->videoPanel = 0;

    const char *part = Setting("ORVALITH_PART"), *partMs = Setting("ORVALITH_PART_MS");
    const char *start = Setting("ORVALITH_START"), *end = Setting("ORVALITH_END");
    if (part) {
        for (int i = 0; i < ZOL_TIMELINE_ENTRIES; i++)
            if (strcmp(part, g_ZOL_PART_NAMES[i]) == 0)
                p->part = i;
        if (p->part < 0) {
            printf("ORVALITH_PART must be one of SplashZol, Particles, LinePhysic, TestPart, Logo, LightShadow, 3DPart, "
                   "IIBlobs, Voxel, Fract, Twister.\n");
            return 1;
        }
        if (start || end) {
            printf("ORVALITH_PART plays one part on its own: ORVALITH_START and ORVALITH_END do not go with it.\n");
            return 1;
        }
        const ZOL_TimelineEntry &e = g_ZOL_TIMELINE[p->part];
        unsigned ms = e.end > e.start ? e.end - e.start : PART_MS_DORMANT;
        if (partMs && !ParseMs(partMs, 1, PART_MS_MAX, &ms)) {
            printf("ORVALITH_PART_MS must be a number of milliseconds from 1 to %u.\n", PART_MS_MAX);
            return 1;
        }
        p->startMs = e.start;
        p->endMs = e.start + ms;
    } else {
        if (partMs) {
            printf("ORVALITH_PART_MS only goes with ORVALITH_PART.\n");
            return 1;
        }
        if (start && !ParseMs(start, 0, ZOL_DEMO_END_MS - 1, &p->startMs)) {
            printf("ORVALITH_START must be a demo time in milliseconds from 0 to %u.\n", ZOL_DEMO_END_MS - 1);
            return 1;
        }
        if (end && !ParseMs(end, p->startMs + 1, ZOL_DEMO_END_MS, &p->endMs)) {
            printf("ORVALITH_END must be a demo time in milliseconds after ORVALITH_START (%u) and at most %u.\n",
                   p->startMs, ZOL_DEMO_END_MS);
            return 1;
        }
    }

    const char *layout = records ? Setting("ORVALITH_VIDEO_LAYOUT") : 0;
    if (layout) {
        if (strcmp(layout, "panel") != 0 && strcmp(layout, "tv") != 0) {
            printf("ORVALITH_VIDEO_LAYOUT must be tv or panel.\n");
            return 1;
        }
        p->videoPanel = strcmp(layout, "panel") == 0;
    }
    return 0;
}

// Time one frame takes to draw and encode, in tenths of an intro frame, per
// timeline entry (measured as processor time of the program and ffmpeg over
// two seconds of each part in the TV layout). The entries that never paint
// in the demo cost what a cleared frame costs.
static const unsigned FRAME_WORK[ZOL_TIMELINE_ENTRIES] = {
    10, // SplashZol
    10, // TestPart
    10, // Particles
    10, // LinePhysic
    15, // 3DPart
    17, // Voxel
    13, // Twister
    14, // Fract
    17, // IIBlobs
    12, // LightShadow
    10, // Logo
};

unsigned ZOL_PlaybackFrameWork(const ZOL_Playback *p, unsigned t)
{
    if (p->part >= 0)
        return FRAME_WORK[p->part];
    for (int i = 0; i < ZOL_TIMELINE_ENTRIES; i++)
        if (g_ZOL_TIMELINE[i].start <= t && t < g_ZOL_TIMELINE[i].end)
            return FRAME_WORK[i];
    return 10;
}

unsigned ZOL_PlaybackFrames(const ZOL_Playback *p) { return (p->endMs - p->startMs) * 60u / 1000u; }

unsigned ZOL_PlaybackExpectedWork(const ZOL_Playback *p)
{
    unsigned work = 0;
    const unsigned frames = ZOL_PlaybackFrames(p);
    for (unsigned f = 0; f < frames; f++)
        work += ZOL_PlaybackFrameWork(p, p->startMs + (unsigned)((unsigned long long)f * 1000u / 60u));
    return work;
}
