// The thin platform layer under the desktop backend: window, events, mouse
// and clock. Two implementations are chosen at link time: platform_sdl.cpp
// (the real window, in liborvalith.a) and platform_headless.cpp (a window in
// memory with scripted input and a virtual clock, in liborvalith_headless.a).
#ifndef ZOL_PLATFORM_H
#define ZOL_PLATFORM_H

#include <SDL.h>

// One window event, reduced to what the backend needs.
enum { PLAT_EV_NONE = 0, PLAT_EV_KEYDOWN, PLAT_EV_KEYUP, PLAT_EV_QUIT, PLAT_EV_LEFTDOWN, PLAT_EV_LEFTUP };
typedef struct PlatEvent {
    int type;
    int key;  // SDL key symbol (SDLK_*)
    int x, y; // window position of a left mouse button press or release
} PlatEvent;

// Brings up video (SDL's dummy driver when no display can be reached), then
// audio and joystick where they work. Returns 0 on success; otherwise it has
// printed why no video could be had.
int PLAT_Init(void);
void PLAT_Quit(void);
// Opens (or reopens) the window, 24 bits per pixel. Returns the window
// surface, or 0 (and says why) when no window can be had.
SDL_Surface *PLAT_OpenWindow(int width, int height, int fullscreen);
void PLAT_SetCaption(const char *caption);
void PLAT_SetIcon(SDL_Surface *icon);
void PLAT_ShowCursor(int show);
void PLAT_UpdateRect(int x, int y, int width, int height);
// Takes at most one pending event; returns 0 when none is pending. A window
// closed or destroyed arrives as PLAT_EV_QUIT.
int PLAT_PollEvent(PlatEvent *event);
// Pumps events, then reads the mouse position and the left button.
void PLAT_GetMouse(int *x, int *y, int *leftHeld);
unsigned PLAT_GetTicks(void);
void PLAT_Delay(unsigned ms);
// A modal Yes/No question; returns 1 for Yes, 0 for No (also when nobody can
// answer it), -1 when the question was closed or the program told to stop.
int PLAT_AskYesNo(const char *title, const char *text);

// For the layers over SDL (platform_sdlevents.cpp): one of SDL's events as
// the backend's.
void PLAT_FromSdlEvent(const SDL_Event *e, PlatEvent *event);

#endif
