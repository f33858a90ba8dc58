// Platform layer over SDL 1.2: the real window, keyboard, mouse and clock.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol_lowLevelDbg.h"
#include "zol_platform.h"

static SDL_Surface *s_Window = 0;
// SDL's dummy and offscreen video drivers show nothing: updating their window
// would only spend time converting pixels for nobody, and nobody can answer a
// question asked there.
static bool s_bInvisible = false;

static bool InvisibleDriver()
{
    char name[32] = "";
    if (!SDL_VideoDriverName(name, sizeof name))
        return true;
    return strcmp(name, "dummy") == 0 || strcmp(name, "offscreen") == 0;
}

// The video driver the user named in SDL_VIDEODRIVER, or 0.
static const char *NamedDriver()
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    return driver && *driver ? driver : 0;
}

static bool DisplayNamed()
{
    const char *x11 = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Video first: a window where a display can be reached, SDL's dummy driver
// (announced in one line) where none can; a video driver the user named
// must work. Sound and joystick are optional: when SDL's audio cannot start,
// the music tries its other outputs.
int PLAT_Init(void)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    const char *named = NamedDriver();
    bool fallBack = !named && !DisplayNamed();
    if (!fallBack) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            if (named) {
                printf("Could not start the video driver %s: %s\n", named, SDL_GetError());
                return 1;
            }
            fallBack = true;
        } else if (!named && InvisibleDriver()) {
            SDL_Quit();
            fallBack = true;
        }
    }
    if (fallBack) {
        printf("No display could be opened: the demo plays without a window.\n");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            printf("Could not start the video driver dummy: %s\n", SDL_GetError());
            return 1;
        }
    }
    s_bInvisible = InvisibleDriver();
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    return 0;
}

void PLAT_Quit(void)
{
    s_Window = 0;
    SDL_Quit();
}

SDL_Surface *PLAT_OpenWindow(int width, int height, int fullscreen)
{
    s_Window = SDL_SetVideoMode(width, height, 24, fullscreen ? SDL_FULLSCREEN : 0);
    if (!s_Window && fullscreen)
        s_Window = SDL_SetVideoMode(width, height, 24, 0);
    if (!s_Window)
        printf("Could not open a %dx%d window: %s\n", width, height, SDL_GetError());
    return s_Window;
}

void PLAT_SetCaption(const char *caption) { SDL_WM_SetCaption(caption, 0); }
void PLAT_SetIcon(SDL_Surface *icon) { SDL_WM_SetIcon(icon, 0); }
void PLAT_ShowCursor(int show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void PLAT_UpdateRect(int x, int y, int width, int height)
{
    if (s_Window && !s_bInvisible)
        SDL_UpdateRect(s_Window, x, y, width, height);
}

int PLAT_PollEvent(PlatEvent *event)
{
    SDL_Event e;
    if (!SDL_PollEvent(&e))
        return 0;
    event->key = 0;
    switch (e.type) {
    case SDL_KEYDOWN:
        event->type = PLAT_EV_KEYDOWN;
        event->key = e.key.keysym.sym;
        break;
    case SDL_KEYUP:
        event->type = PLAT_EV_KEYUP;
        event->key = e.key.keysym.sym;
        break;
    case SDL_QUIT:
        event->type = PLAT_EV_QUIT;
        break;
    default:
        event->type = PLAT_EV_NONE;
        break;
    }
    return 1;
}

void PLAT_GetMouse(int *x, int *y, int *leftHeld)
{
    SDL_PumpEvents();
    Uint8 buttons = SDL_GetMouseState(x, y);
    *leftHeld = (buttons & SDL_BUTTON(1)) != 0;
}

unsigned PLAT_GetTicks(void) { return SDL_GetTicks(); }
void PLAT_Delay(unsigned ms) { SDL_Delay(ms); }

// ---- The start-up question, drawn with the console font ----------------------------------
static void FillRect(SDL_Surface *s, int x, int y, int w, int h, Uint32 colour)
{
    SDL_Rect r = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
    SDL_FillRect(s, &r, colour);
}

static void DrawText(SDL_Surface *s, int x, int y, const char *text, Uint32 colour)
{
    for (; *text; text++, x += 8) {
        const unsigned char *glyph = g_uc_ZOL_DBG_CHARSET + 8 * (unsigned char)*text;
        for (int row = 0; row < 8; row++)
            for (int col = 0; col < 8; col++)
                if (glyph[row] & (0x80 >> col))
                    FillRect(s, x + col, y + row, 1, 1, colour);
    }
}

int PLAT_AskYesNo(const char *title, const char *text)
{
    // Nobody can answer without a display: take the windowed default.
    if ((!NamedDriver() && !DisplayNamed()) || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 0;
    if (InvisibleDriver()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }

    // Split the text into lines and size the box to the longest one.
    char lines[4][128];
    int count = 0, longest = 0;
    for (const char *p = text; *p && count < 4; count++) {
        const char *end = strchr(p, '\n');
        int n = end ? (int)(end - p) : (int)strlen(p);
        if (n > 127)
            n = 127;
        memcpy(lines[count], p, (size_t)n);
        lines[count][n] = 0;
        if (n > longest)
            longest = n;
        p = end ? end + 1 : p + strlen(p);
    }
    const int width = longest * 8 + 40, height = 40 + count * 14 + 50;
    SDL_Surface *s = SDL_SetVideoMode(width, height, 32, 0);
    if (!s) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    SDL_WM_SetCaption(title, 0);
    const int by = height - 40, bw = 80, bh = 24;
    const int yesX = width / 2 - bw - 20, noX = width / 2 + 20;
    int answer = -1, hover = -1;
    while (answer < 0) {
        Uint32 back = SDL_MapRGB(s->format, 28, 30, 38), ink = SDL_MapRGB(s->format, 230, 232, 240);
        FillRect(s, 0, 0, width, height, back);
        FillRect(s, 0, 0, width, 4, SDL_MapRGB(s->format, 90, 140, 220));
        for (int i = 0; i < count; i++)
            DrawText(s, 20, 24 + i * 14, lines[i], ink);
        for (int b = 0; b < 2; b++) {
            int x = b == 0 ? yesX : noX;
            Uint32 face = hover == b ? SDL_MapRGB(s->format, 90, 140, 220) : SDL_MapRGB(s->format, 60, 64, 80);
            FillRect(s, x, by, bw, bh, face);
            DrawText(s, x + (b == 0 ? 28 : 32), by + 8, b == 0 ? "Yes" : "No", ink);
        }
        SDL_Flip(s);

        SDL_Event e;
        if (!SDL_WaitEvent(&e))
            break;
        if (e.type == SDL_QUIT) {
            answer = 2; // the question was closed, or the program was told to stop
        } else if (e.type == SDL_KEYDOWN) {
            SDLKey k = e.key.keysym.sym;
            if (k == SDLK_y || k == SDLK_RETURN || k == SDLK_KP_ENTER)
                answer = 1;
            else if (k == SDLK_n || k == SDLK_ESCAPE)
                answer = 0;
        } else if (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN) {
            int mx = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
            int my = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
            hover = -1;
            if (my >= by && my < by + bh) {
                if (mx >= yesX && mx < yesX + bw)
                    hover = 0;
                else if (mx >= noX && mx < noX + bw)
                    hover = 1;
            }
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && hover >= 0)
                answer = hover == 0 ? 1 : 0;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return answer == 2 ? -1 : answer == 1;
}
