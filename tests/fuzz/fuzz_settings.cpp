// libFuzzer target for the readers of the environment settings: the playback
// settings (ORVALITH_PART, ORVALITH_PART_MS, ORVALITH_START, ORVALITH_END,
// ORVALITH_VIDEO_LAYOUT), the capture's frame list and the simulated
// handheld's button script. Any text must be read without faults, and what
// is accepted must be what the settings allow.
//
// The first byte picks the reader: 'p' playback (the rest: the five values
// separated by newlines, in the order above), 'f' frame list, 'b' button
// script, anything else all three on the same text.
//
//   fuzz_settings -max_total_time=60 [corpus_dir]
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zol_lowLevelCommon.h"
#include "zol_playback.h"
#include "zol_settings.h"
#include "zol_shell.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The readers say why they refuse a value: not of interest here.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

static void Playback(const std::string &text)
{
    static const char *const names[] = {"ORVALITH_PART", "ORVALITH_PART_MS", "ORVALITH_START", "ORVALITH_END",
                                        "ORVALITH_VIDEO_LAYOUT"};
    size_t at = 0;
    for (const char *name : names) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string value = at < text.size() ? text.substr(at, end - at) : "";
        setenv(name, value.c_str(), 1);
        at = end + 1;
    }
    ZOL_Playback p;
    const int r = ZOL_ReadPlayback(&p, 1);
    if (r != 0 && r != 1)
        std::abort();
    if (r == 0) {
        if (p.part < -1 || p.part >= ZOL_TIMELINE_ENTRIES || p.startMs >= p.endMs)
            std::abort();
        if (p.part < 0 && p.endMs > ZOL_DEMO_END_MS)
            std::abort();
        if (p.part >= 0 && p.endMs - p.startMs > 3600000u)
            std::abort();
    }
}

static void Frames(const char *text)
{
    static unsigned frames[ZOL_CAPTURE_FRAMES_MAX];
    const int n = ZOL_ParseCaptureFrames(text, frames, ZOL_CAPTURE_FRAMES_MAX);
    if (n == 0 || n < -1 || n > ZOL_CAPTURE_FRAMES_MAX)
        std::abort();
    for (int i = 0; i < n; i++)
        if (frames[i] >= ZOL_CAPTURE_FRAME_LIMIT || (i > 0 && frames[i] <= frames[i - 1]))
            std::abort();
}

static void Buttons(const char *text)
{
    static unsigned at[ZOL_BUTTON_SCRIPT_MAX], mask[ZOL_BUTTON_SCRIPT_MAX];
    const int n = ZOL_ParseButtonScript(text, at, mask, ZOL_BUTTON_SCRIPT_MAX);
    if (n == 0 || n < -1 || n > ZOL_BUTTON_SCRIPT_MAX)
        std::abort();
    // An accepted script has one pair per comma-separated piece.
    if (n > 0) {
        int pieces = 1;
        for (const char *p = text; *p; p++)
            pieces += *p == ',';
        if (pieces != n)
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The environment holds no NUL: a value ends at the first one.
    std::string text((const char *)data + 1, size - 1);
    text = text.substr(0, text.find('\0'));
    switch (data[0]) {
    case 'p': Playback(text); break;
    case 'f': Frames(text.c_str()); break;
    case 'b': Buttons(text.c_str()); break;
    default:
        Playback(text);
        Frames(text.c_str());
        Buttons(text.c_str());
    }
    return 0;
}
