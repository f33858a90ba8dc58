// The demo shell: command line, start-up, the timeline of demo parts, the
// frame loop and shutdown.
#ifndef ZOL_SHELL_H
#define ZOL_SHELL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZOL_TimelineEntry {
    unsigned start; // first demo time (ms) at which the part paints
    unsigned end;   // first demo time at which it no longer paints
    int (*Reset)(void);
    int (*Init)(unsigned mode);
    int (*Paint)(unsigned elapsed, unsigned duration, unsigned mode);
} ZOL_TimelineEntry;

#define ZOL_TIMELINE_ENTRIES 11
#define ZOL_DEMO_END_MS 305000u

extern const ZOL_TimelineEntry g_ZOL_TIMELINE[ZOL_TIMELINE_ENTRIES];

// The whole program; main() hands over to it.
int ZOL_DemoMain(int argc, char **argv);

#ifdef __cplusplus
}
#endif

#endif
