// The environment settings of every program (desktop, handheld, simulated
// handheld, browser), checked in one place so that each program answers a
// value the same way: a bad value of a setting the program uses is refused
// with one line naming what is allowed; a setting the program does not use
// is named in one line as ignored.
#ifndef ZOL_SETTINGS_H
#define ZOL_SETTINGS_H

#ifdef __cplusplus
extern "C" {
#endif

// Groups of settings a program may use.
enum {
    ZOL_USES_CLOCK = 1u << 0,      // ORVALITH_CLOCK
    ZOL_USES_MODE = 1u << 1,       // ORVALITH_MODE
    ZOL_USES_FULLSCREEN = 1u << 2, // ORVALITH_FULLSCREEN
    ZOL_USES_SOUND = 1u << 3,      // ORVALITH_SOUND
    ZOL_USES_CAPTURE = 1u << 4,    // ORVALITH_CAPTURE, ORVALITH_CAPTURE_EVERY, ORVALITH_CAPTURE_FRAMES
    ZOL_USES_VIDEO = 1u << 5,      // ORVALITH_VIDEO, ORVALITH_VIDEO_LAYOUT, ORVALITH_FFMPEG
    ZOL_USES_SDL = 1u << 6,        // SDL_VIDEODRIVER, SDL_AUDIODRIVER
    ZOL_USES_SIM = 1u << 7,        // ORVALITH_SIM_*
};

// Longest ORVALITH_CAPTURE prefix: the name with "_NNNNNN.bmp" fits the
// capture's 272-byte name buffer.
#define ZOL_CAPTURE_PREFIX_MAX 271

// Checks the settings of the groups in `uses` (the playback settings,
// ORVALITH_START, ORVALITH_END, ORVALITH_PART and ORVALITH_PART_MS, are
// ZOL_ReadPlayback's) and names every set setting outside them as ignored.
// sounds: the ORVALITH_SOUND values the program accepts, 0-terminated.
// Returns 0, or 1 after the line about the first bad value.
int ZOL_CheckSettings(unsigned uses, const char *const *sounds);

// ORVALITH_MODE: 0, 12 or 26; -1 (after the line saying so) for anything else.
int ZOL_SettingMode(const char *text);

// ORVALITH_SIM_BUTTONS: "t:mask" pairs separated by commas, t in
// milliseconds (decimal) and mask (decimal, or hexadecimal after 0x) each
// below 2^32. Fills at most max pairs and returns how many; -1 for any
// other text.
int ZOL_ParseButtonScript(const char *text, unsigned *at, unsigned *mask, int max);
#define ZOL_BUTTON_SCRIPT_MAX 256

#ifdef __cplusplus
}
#endif

#endif
