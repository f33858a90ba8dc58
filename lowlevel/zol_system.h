// What the shell needs from the program it runs in, beyond the low-level
// display API: the program's name, the start-up choice of the display mode,
// bringing the platform up and down, the title card and the end of a frame.
// The desktop program implements it over its window (zol_lowLevelWinSystem),
// the handheld program over the hardware (zol_lowLevelGP2XSystem).
#ifndef ZOL_SYSTEM_H
#define ZOL_SYSTEM_H

#ifdef __cplusplus
extern "C" {
#endif

// "TheOrvalith.exe" or "TheOrvalith.gpe", for the banner line.
const char *ZOL_Sys_ProgramName(void);
// Which environment settings the program uses (ZOL_USES_* of zol_settings.h)
// and the ORVALITH_SOUND values it accepts (0-terminated); the shell checks
// them with ZOL_CheckSettings before anything is initialised.
unsigned ZOL_Sys_Settings(const char *const **sounds);
// Before anything is initialised: the display-mode code the user chose
// (desktop), or 0 where the mode comes from the display later (handheld);
// -1 after saying why when a setting names no valid mode.
int ZOL_Sys_AskMode(void);
// Brings the platform up (window system and sound on the desktop).
int ZOL_Sys_Begin(void);
// Releases what ZOL_Sys_Begin took.
void ZOL_Sys_End(void);
// Once the low-level API runs: turns the display mode found at start and
// the asked mode into the mode to play in; reports full screen and PAL.
unsigned ZOL_Sys_PlayMode(unsigned asked, unsigned found, int *fullScreen, int *pal);
// Makes what video memory holds visible now (the desktop composes and
// presents; the handheld's controller shows it by itself).
void ZOL_Sys_ShowFrame(void);
// After the title card is drawn and shown with ZOL_SetRGBStartAddress.
void ZOL_Sys_TitleShown(void);
// After ZOL_WaitVSync in every frame; feed() feeds the music player.
void ZOL_Sys_FrameDone(void (*feed)(void));
// The rate the music is mixed at on this platform, in Hz.
unsigned ZOL_Sys_MixFrequency(void);
// Registers the platform's sound outputs with libmikmod and starts the first
// that works (ORVALITH_SOUND=alias insists on one) in the given mixing mode;
// 0 on success, otherwise MikMod_errno tells why. *libraryStarted tells
// whether MikMod_Init ran (only then may libmikmod be shut down).
int ZOL_Sys_StartSound(unsigned short mode, int *libraryStarted);
// The program the second core runs, as ZOL_DualCoreStart takes it.
void ZOL_Sys_CoprocessorProgram(const void **start, unsigned *length);
// Recording the run as a video file (the desktop program only): starts the
// encoder (panel: in panel modes the whole window with the handheld picture),
// 1 with a message when it cannot; adds the frame just shown with its sound
// (stereo, 16 bits, 44100 Hz); ends it, 0 when the file is complete. The
// work of a frame (its share of the time the recording takes, in any unit)
// and the expected work of all frames make the time-left estimate.
int ZOL_Sys_VideoStart(const char *path, int panel, unsigned expectedFrames, unsigned expectedWork);
int ZOL_Sys_VideoAddFrame(const short *pcm, unsigned sampleFrames, unsigned work);
int ZOL_Sys_VideoFinish(int complete);

#ifdef __cplusplus
}
#endif

#endif
