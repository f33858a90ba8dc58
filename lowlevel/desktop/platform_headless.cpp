// Headless platform layer: the window is a surface in memory, events and the
// mouse come from the test, and the clock only moves when someone waits.
#include <deque>

#include "platform_headless.h"
#include "zol_platform.h"

static SDL_Surface *s_Window = 0;
static std::deque<PlatEvent> s_Events;
static int s_nMouseX = 0, s_nMouseY = 0, s_bMouseLeft = 0;
static unsigned s_ulTicks = 0;
static unsigned s_ulTotalDelay = 0;
static int s_bAnswer = 0;
static int s_LastUpdate[4];

void Headless_Reset(void)
{
    s_Events.clear();
    s_nMouseX = s_nMouseY = s_bMouseLeft = 0;
    s_ulTicks = 0;
    s_ulTotalDelay = 0;
    s_bAnswer = 0;
    for (int &v : s_LastUpdate)
        v = 0;
}

void Headless_PushKey(int key, int down) { s_Events.push_back({down ? PLAT_EV_KEYDOWN : PLAT_EV_KEYUP, key, 0, 0}); }
void Headless_PushQuit(void) { s_Events.push_back({PLAT_EV_QUIT, 0, 0, 0}); }
void Headless_PushLeftButton(int x, int y, int down)
{
    s_Events.push_back({down ? PLAT_EV_LEFTDOWN : PLAT_EV_LEFTUP, 0, x, y});
}
void Headless_PushOther(void) { s_Events.push_back({PLAT_EV_NONE, 0, 0, 0}); }

// Marks the end of what is pending; never delivered.
static const int FRAME_END = -1;
void Headless_PushFrameEnd(void) { s_Events.push_back({FRAME_END, 0, 0, 0}); }

void Headless_SetMouse(int x, int y, int leftHeld)
{
    s_nMouseX = x;
    s_nMouseY = y;
    s_bMouseLeft = leftHeld;
}

void Headless_SetTicks(unsigned ms) { s_ulTicks = ms; }
unsigned Headless_TotalDelay(void) { return s_ulTotalDelay; }
void Headless_SetAnswer(int yes) { s_bAnswer = yes; }

void Headless_LastUpdate(int *x, int *y, int *w, int *h)
{
    *x = s_LastUpdate[0];
    *y = s_LastUpdate[1];
    *w = s_LastUpdate[2];
    *h = s_LastUpdate[3];
}

int PLAT_Init(void) { return 0; }

void PLAT_Quit(void)
{
    if (s_Window)
        SDL_FreeSurface(s_Window);
    s_Window = 0;
}

SDL_Surface *PLAT_OpenWindow(int width, int height, int)
{
    if (s_Window)
        SDL_FreeSurface(s_Window);
    s_Window = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    return s_Window;
}

void PLAT_SetCaption(const char *) {}
void PLAT_SetIcon(SDL_Surface *) {}
void PLAT_ShowCursor(int) {}

void PLAT_UpdateRect(int x, int y, int width, int height)
{
    s_LastUpdate[0] = x;
    s_LastUpdate[1] = y;
    s_LastUpdate[2] = width;
    s_LastUpdate[3] = height;
}

int PLAT_PollEvent(PlatEvent *event)
{
    if (s_Events.empty())
        return 0;
    *event = s_Events.front();
    s_Events.pop_front();
    return event->type != FRAME_END;
}

void PLAT_GetMouse(int *x, int *y, int *leftHeld)
{
    *x = s_nMouseX;
    *y = s_nMouseY;
    *leftHeld = s_bMouseLeft;
}

unsigned PLAT_GetTicks(void) { return s_ulTicks; }

void PLAT_Delay(unsigned ms)
{
    s_ulTicks += ms;
    s_ulTotalDelay += ms;
}

int PLAT_AskYesNo(const char *, const char *) { return s_bAnswer; }
