// One check of the environment settings for every program.
#include "zol_settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol_lowLevelCommon.h"

// A setting that is present and not empty, or 0 (an empty one counts as unset).
static const char *Setting(const char *name)
{
    const char *v = getenv(name);
    return v && *v ? v : 0;
}

// True when value equals one entry of a list that ends with a null pointer; a list holding only
// the null pointer gives false.
static bool OneOf(const char *value, const char *const *allowed)
{
    for (; *allowed; allowed++)
        if (strcmp(value, *allowed) == 0)
            return true;
    return false;
}

int ZOL_SettingMode(const char *text)
{
    // Only these exact strings pass, so "012", " 12" or "12x" are refused before atoi ever sees
    // them, and atoi's result is always 0, 12 or 26.
    static const char *const modes[] = {"0", "12", "26", 0};
    if (OneOf(text, modes))
        return atoi(text);
    printf("ORVALITH_MODE must be 0 (panel 320x240), 12 (NTSC 360x240) or 26 (PAL 360x288), not \"%s\".\n", text);
    return -1;
}

// A whole number below 2^32: decimal, or hexadecimal after 0x when hex is set.
static const char *ParseWord(const char *p, bool hex, unsigned *value)
{
    unsigned long long v = 0;
    int base = 10;
    // The 0x prefix counts only when hex is set; in decimal "0x10" reads the 0 and stops at the x,
    // which the caller then rejects as the wrong separator.
    if (hex && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    const char *start = p;
    for (;; p++) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else
            break;
        v = v * (unsigned)base + (unsigned)d;
        // Checked after every digit, so v stays below 2^36 and the 64-bit sum cannot overflow:
        // "4294967296" fails on its last digit.
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    // No digits at all, as in an empty string or a bare "0x", is an error. Otherwise the returned
    // pointer is the first unread character, so the caller can test the separator.
    if (p == start)
        return 0;
    *value = (unsigned)v;
    return p;
}

int ZOL_ParseButtonScript(const char *text, unsigned *at, unsigned *mask, int max)
{
    if (!text || !*text)
        return -1;
    int count = 0;
    const char *p = text;
    for (;;) {
        unsigned t, m;
        // For "500:0x10,1200:3" this fills at with 500 and 1200 and mask with 16 and 3, and
        // returns 2.
        p = ParseWord(p, false, &t);
        if (!p || *p != ':')
            return -1;
        p = ParseWord(p + 1, true, &m);
        // A pair beyond max makes the whole text fail instead of being cut short, so count never
        // passes max and the writes stay inside at and mask.
        if (!p || count >= max)
            return -1;
        at[count] = t;
        mask[count] = m;
        count++;
        if (*p == 0)
            return count;
        // A trailing comma fails on the next pass, because ParseWord finds no digits in the empty
        // rest.
        if (*p++ != ',')
            return -1;
    }
}

// The line's one %s takes value; returning 1 lets a check end ZOL_CheckSettings in one statement.
static int Refuse(const char *line, const char *value)
{
    printf(line, value);
    return 1;
}

int ZOL_CheckSettings(unsigned uses, const char *const *sounds)
{
    static const struct {
        const char *name;
        unsigned group;
    } settings[] = {
        {"ORVALITH_CLOCK", ZOL_USES_CLOCK},
        {"ORVALITH_MODE", ZOL_USES_MODE},
        {"ORVALITH_FULLSCREEN", ZOL_USES_FULLSCREEN},
        {"ORVALITH_SOUND", ZOL_USES_SOUND},
        {"ORVALITH_CAPTURE", ZOL_USES_CAPTURE},
        {"ORVALITH_CAPTURE_EVERY", ZOL_USES_CAPTURE},
        {"ORVALITH_CAPTURE_FRAMES", ZOL_USES_CAPTURE},
        {"ORVALITH_VIDEO", ZOL_USES_VIDEO},
        {"ORVALITH_VIDEO_LAYOUT", ZOL_USES_VIDEO},
        {"ORVALITH_FFMPEG", ZOL_USES_VIDEO},
        {"SDL_VIDEODRIVER", ZOL_USES_SDL},
        {"SDL_AUDIODRIVER", ZOL_USES_SDL},
        {"ORVALITH_SIM_BUTTONS", ZOL_USES_SIM},
        {"ORVALITH_SIM_MODEL", ZOL_USES_SIM},
        {"ORVALITH_SIM_VERSION", ZOL_USES_SIM},
        {"ORVALITH_SIM_FIRMWARE", ZOL_USES_SIM},
        {"ORVALITH_SIM_ROOT", ZOL_USES_SIM},
    };
    // Every setting outside uses is named here, before any value is checked, and none of them
    // stops the program.
    for (const auto &s : settings)
        if (!(uses & s.group) && Setting(s.name))
            printf("%s is ignored: this program does not use it.\n", s.name);

    static const char *const yesNo[] = {"yes", "no", 0};
    const char *v;
    // Checks run in this order and the first bad value ends the run, so later settings are not
    // looked at.
    if ((uses & ZOL_USES_CLOCK) && (v = Setting("ORVALITH_CLOCK")) && strcmp(v, "fixed") != 0)
        return Refuse("ORVALITH_CLOCK must be fixed (or unset for the real clock), not \"%s\".\n", v);
    if ((uses & ZOL_USES_MODE) && (v = Setting("ORVALITH_MODE")) && ZOL_SettingMode(v) < 0)
        return 1;
    if ((uses & ZOL_USES_FULLSCREEN) && (v = Setting("ORVALITH_FULLSCREEN")) && !OneOf(v, yesNo))
        return Refuse("ORVALITH_FULLSCREEN must be yes or no, not \"%s\".\n", v);
    if ((uses & ZOL_USES_SOUND) && (v = Setting("ORVALITH_SOUND")) && !OneOf(v, sounds)) {
        printf("ORVALITH_SOUND must be ");
        for (int i = 0; sounds[i]; i++)
            printf("%s%s", i == 0 ? "" : sounds[i + 1] ? ", " : " or ", sounds[i]);
        printf(", not \"%s\".\n", v);
        return 1;
    }
    if (uses & ZOL_USES_CAPTURE) {
        // Only the length is checked here; the characters of the prefix are not.
        if ((v = Setting("ORVALITH_CAPTURE")) && strlen(v) > ZOL_CAPTURE_PREFIX_MAX) {
            printf("ORVALITH_CAPTURE must be a file name prefix of at most %u characters, not %u.\n",
                   (unsigned)ZOL_CAPTURE_PREFIX_MAX, (unsigned)strlen(v));
            return 1;
        }
        if ((v = Setting("ORVALITH_CAPTURE_EVERY")) && ZOL_ParseCaptureEvery(v) < 1) {
            printf("ORVALITH_CAPTURE_EVERY must be a whole number from 1 to %d, not \"%s\".\n", ZOL_CAPTURE_EVERY_MAX, v);
            return 1;
        }
        // Checked whether or not a capture is asked for: a list that cannot
        // be read is a mistake either way.
        if ((v = Setting("ORVALITH_CAPTURE_FRAMES"))) {
            // The parsed frame numbers are thrown away after the check; the static buffer only
            // gives the parser room to write.
            static unsigned s_frames[ZOL_CAPTURE_FRAMES_MAX];
            if (ZOL_ParseCaptureFrames(v, s_frames, ZOL_CAPTURE_FRAMES_MAX) < 1) {
                printf("ORVALITH_CAPTURE_FRAMES must be frame numbers separated by commas (at most %d, each below "
                       "%u).\n",
                       ZOL_CAPTURE_FRAMES_MAX, ZOL_CAPTURE_FRAME_LIMIT);
                return 1;
            }
        }
    }
    if (uses & ZOL_USES_SIM) {
        static const char *const models[] = {"0", "256", "257", 0};
        static const char *const firmwares[] = {"maker", "other", 0};
        if ((v = Setting("ORVALITH_SIM_MODEL")) && !OneOf(v, models))
            return Refuse("ORVALITH_SIM_MODEL must be 0, 256 or 257, not \"%s\".\n", v);
        if ((v = Setting("ORVALITH_SIM_FIRMWARE")) && !OneOf(v, firmwares))
            return Refuse("ORVALITH_SIM_FIRMWARE must be maker or other, not \"%s\".\n", v);
        static unsigned s_at[ZOL_BUTTON_SCRIPT_MAX], s_mask[ZOL_BUTTON_SCRIPT_MAX];
        // A result below 1 covers -1, which is the only failure; a successful parse always returns
        // at least one pair.
        if ((v = Setting("ORVALITH_SIM_BUTTONS")) && ZOL_ParseButtonScript(v, s_at, s_mask, ZOL_BUTTON_SCRIPT_MAX) < 1) {
            printf("ORVALITH_SIM_BUTTONS must be time:mask pairs separated by commas (at most %d), not \"%s\".\n",
                   ZOL_BUTTON_SCRIPT_MAX, v);
            return 1;
        }
    }
    // 0 also when some settings were named as ignored.
    return 0;
}
